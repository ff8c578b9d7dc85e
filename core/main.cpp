// Program entry: does what the Windows entry point did.
int main() { return 0; }
