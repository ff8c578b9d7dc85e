/*
 * Checks the interface's text side: screen texts, message boxes, HUD lines, the message line,
 * notices, the overlay switches and the icon lists. The tests call the posting functions, advance
 * the clocks by hand and read the results straight from the global queues, so nothing has to be
 * drawn. Because that state is global, each fixture resets it before a test. Tests that need
 * armies run on a small world instead of the bare clocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "interface/fonts.h"
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/hud_lines.h"
#include "interface/message_boxes.h"
#include "interface/message_line.h"
#include "interface/texts.h"
#include "render/quad_queue.h"
#include "render/screen_passes.h"
#include "tests/world/world_fixture.h"

namespace {
// Both clocks advanced by hand, one frame at a time.
struct InterfaceClocks : ::testing::Test {
  // The clocks start 30 seconds apart, so code that reads the wrong one gets a clearly different
  // time. The back buffer size is set before ChooseHudFont, which picks the font from it.
  void SetUp() override {
    g_GameClock = cClock{};
    g_RealClock = cClock{};
    g_GameClock.timeMs = 50000;
    g_RealClock.timeMs = 80000;
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
    ChooseHudFont();
    g_fScreenDim = 0.0f;
    ResetTextSystem();
    ClearMessageLine();
    ClearTimedMessage();
    ResetHudLineStack();
    ResetHudOverlay();
    FillMissingMouseWordings();
  }
  void Frame(u32 ms) {
    g_GameClock.Advance(ms);
    g_RealClock.Advance(ms);
  }
  const f32 white[4] = {1, 1, 1, 1};
};
std::string HundredGlyphs() { return std::string(100, 'a'); }
}  // namespace

// ---- screen texts and small labels ----------------------------------------------------------

TEST_F(InterfaceClocks, ScreenTextQueueLimitsAndSnapping) {
  // At 1280 pixels 0.3 is pixel 384 and 0.3001 is 384.128. Both land on 384, unless
  // TEXT_FLAG_KEEP_X leaves the position as given.
  g_nBackBufferWidth = 1280;
  QueueScreenText("a", 0, 0.3f, 0.1f, 1.0f, white, 0, 1.0f);
  QueueScreenText("b", 0, 0.3001f, 0.1f, 1.0f, white, 0, 1.0f);
  QueueScreenText("c", 0, 0.3001f, 0.1f, 1.0f, white, TEXT_FLAG_KEEP_X, 1.0f);
  EXPECT_FLOAT_EQ(g_aScreenTexts[0].m_fX * 1280.0f, 384.0f);
  EXPECT_FLOAT_EQ(g_aScreenTexts[1].m_fX * 1280.0f, 384.0f);
  EXPECT_FLOAT_EQ(g_aScreenTexts[2].m_fX, 0.3001f);
  const std::string longText(300, 'x');
  QueueScreenText(longText.c_str(), 3, 0, 0, 1, white, 2, 1.0f);
  // A text is cut to 127 characters and its terminator. The font number sits above the low 12
  // bits, which hold the flags.
  EXPECT_EQ(std::strlen(g_aScreenTexts[3].m_acText), 127u);
  EXPECT_EQ(g_aScreenTexts[3].m_nFlagsAndFont >> 12, 3);
  // Two refusals are counted below: font 4, which is out of range, and the text that finds the
  // queue full.
  const u32 dropped = g_nScreenTextsDropped;
  QueueScreenText("bad font", 4, 0, 0, 1, white, 0, 1.0f);
  while (g_nScreenTextCount < SCREEN_TEXT_CAPACITY) QueueScreenText("x", 0, 0, 0, 1, white, 0, 1.0f);
  QueueScreenText("the 401st", 0, 0, 0, 1, white, 0, 1.0f);
  EXPECT_EQ(g_nScreenTextCount, SCREEN_TEXT_CAPACITY);
  EXPECT_EQ(g_nScreenTextsDropped, dropped + 2);

  // Small labels: only values beyond 1.0 are refused; each takes the quad queue's next order number.
  QueueSmallLabel("far", 1, 0.5f, 1.01f, 1.0f, white, 0, 1.0f);
  EXPECT_EQ(g_nSmallLabelCount, 0u);
  // Takes one number itself, so the two labels must get the next two. This shows that labels and
  // quads draw from one sequence.
  const u32 order = TakeQuadOrderNumber();
  QueueSmallLabel("up", 1, 0.5f, -0.5f, 1.0f, white, 0, 1.0f);
  QueueSmallLabel("next", 1, 0.5f, 0.2f, 1.0f, white, 0, 1.0f);
  ASSERT_EQ(g_nSmallLabelCount, 2u);
  EXPECT_EQ(g_aSmallLabels[0].m_nOrder, u16(order + 1));
  EXPECT_EQ(g_aSmallLabels[1].m_nOrder, u16(order + 2));
  EXPECT_GT(GetQuadOrderDepth(5000), 0.0f);  // past 1000 items the order depth stays in front of the far plane
  ResetScreenTextQueues();
  EXPECT_EQ(g_nSmallLabelCount, 0u);
}

TEST_F(InterfaceClocks, FittingNameFallsBackToTheShortest) {
  // The last three numbers are the widths of the three wordings in pixels. At 1024 pixels, 0.2
  // gives 204 and fits 120, while 0.1 gives 102 and fits only 60. 0.001 gives 1 pixel, which fits
  // none, and the shortest is used anyway.
  cAbbreviatedName name = {"Aviation factory", "Aviation", "Av", {120, 60, 20}};
  EXPECT_STREQ(GetFittingName(name, 0.2f), "Aviation factory");
  EXPECT_STREQ(GetFittingName(name, 0.1f), "Aviation");
  EXPECT_STREQ(GetFittingName(name, 0.001f), "Av");
}

// ---- message boxes --------------------------------------------------------------------------

TEST_F(InterfaceClocks, TypewriterBoxTimeline) {
  // The box types 30 glyphs a second, so 100 glyphs take 3333.3 ms. At 3333 ms 99 are out and it
  // is still typing; at 3367 ms it is complete.
  const std::string text = HundredGlyphs();
  // The owner must call this every frame to keep the box alive. It returns false while the box is
  // still typing and true once it is fully shown.
  auto show = [&] {
    return ShowMessageBox(1, text.c_str(), 77, 0, 0.1f, 0.2f, 0.9f, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, 0, true, false, 1.0f,
                          white, false);
  };
  EXPECT_FALSE(show());
  const u32 start = g_RealClock.timeMs;
  auto frameTo = [&](u32 elapsed) {
    // Moves the real clock to the given time after the first show, or by 1 ms if that time has
    // already passed.
    Frame(g_RealClock.timeMs < start + elapsed ? start + elapsed - g_RealClock.timeMs : 1);
    const bool shown = show();
    UpdateMessageBoxes();
    return shown;
  };
  const u32 clicksBefore = g_nTypewriterClicks;
  for (u32 t = 50; t < 3300; t += 50) frameTo(t);
  frameTo(3333);
  EXPECT_EQ(g_aMessageBoxes[0].m_nReveal, 99);
  EXPECT_EQ(g_aMessageBoxes[0].m_nShowState, 1);
  EXPECT_GT(g_nTypewriterClicks, clicksBefore + 5);  // it clicked while it typed (a third of the updates)
  frameTo(3367);
  EXPECT_EQ(g_aMessageBoxes[0].m_nShowState, 2);
  // 32767 stands for the whole text, so the reveal count no longer depends on the text's length.
  EXPECT_EQ(g_aMessageBoxes[0].m_nReveal, 32767);
  EXPECT_TRUE(show());
  const u32 clicks = g_nTypewriterClicks;
  for (int i = 0; i < 50; ++i) frameTo(3400 + 16 * u32(i));
  EXPECT_EQ(g_nTypewriterClicks, clicks);  // silent once fully shown
  // The owner stops: the box hides over 1000 ms and is then gone; shown again it types in anew.
  Frame(16);
  // The first update without a show call starts the hiding, and the 1000 ms run from here: half
  // the alpha is left after 500 ms, and the box is removed after 1000.
  UpdateMessageBoxes();
  EXPECT_EQ(g_aMessageBoxes[0].m_nHideState, 1);
  Frame(500);
  UpdateMessageBoxes();
  EXPECT_NEAR(g_aMessageBoxes[0].m_fAlpha, 0.5f, 0.02f);
  Frame(500);
  UpdateMessageBoxes();
  EXPECT_EQ(g_nMessageBoxCount, 0u);
  EXPECT_FALSE(show());
  EXPECT_EQ(g_aMessageBoxes[0].m_nShowState, 1);
  // A pause adds 50 units (about 1.7 s).
  EXPECT_EQ(CountTextGlyphs((text + "^p").c_str()), 150);
}

TEST_F(InterfaceClocks, BoxesByKeyPositionAlphaAndCapacity) {
  ShowMessageBox(5, nullptr, 1, 0, 0.1f, 0.1f, 0.5f, BOX_SHOW_FADE, BOX_HIDE_FADE, 0, true, false, 1.0f, white, false);
  ShowMessageBox(5, nullptr, 1, 0, 0.3f, 0.1f, 0.5f, BOX_SHOW_FADE, BOX_HIDE_FADE, 0, true, false, 1.0f, white, false);
  EXPECT_EQ(g_nMessageBoxCount, 1u);  // key only: found and moved
  // The position may be snapped to a whole pixel, so it is compared within one pixel of the 1024.
  EXPECT_NEAR(g_aMessageBoxes[0].m_fX, 0.3f, 1.0f / 1024.0f);
  ShowMessageBox(5, nullptr, 1, 0, 0.6f, 0.1f, 0.5f, BOX_SHOW_FADE, BOX_HIDE_FADE, 0, false, false, 1.0f, white, false);
  EXPECT_EQ(g_nMessageBoxCount, 2u);  // by position: a second box with the same key

  // The owner's alpha cannot jump: alpha 0 after 1 fades over a second of game time.
  Frame(250);
  ShowMessageBox(5, nullptr, 1, 0, 0.3f, 0.1f, 0.5f, BOX_SHOW_FADE, BOX_HIDE_FADE, 0, true, false, 0.0f, white, false);
  // 250 ms out of the 1000 take a quarter off the target: 1 - 0.25 = 0.75, although the owner
  // asked for 0.
  EXPECT_NEAR(g_aMessageBoxes[0].m_fAlphaTarget, 0.75f, 1e-5);

  // Kinds outside 0-2 act as "at once".
  ShowMessageBox(6, nullptr, 2, 0, 0.1f, 0.5f, 0.5f, 9, 9, 0, true, false, 1.0f, white, false);
  UpdateMessageBoxes();
  const i32 odd = FindMessageBox(2, 0, 0, 0, true);
  ASSERT_GE(odd, 0);
  EXPECT_EQ(g_aMessageBoxes[odd].m_nShowState, 2);

  RemoveMessageBox(2);
  EXPECT_LT(FindMessageBox(2, 0, 0, 0, true), 0);
  // The growing count makes each key new. A repeated key would find its old box, the count would
  // stand still and the loop would not end.
  while (g_nMessageBoxCount < MESSAGE_BOX_CAPACITY)
    ShowMessageBox(1, "x", 1000 + g_nMessageBoxCount, 0, 0, 0, 1, 0, 0, 0, true, false, 1, white, false);
  // A box that is still appearing returns false as well, so it is the unchanged count that shows
  // the refusal.
  EXPECT_FALSE(ShowMessageBox(1, "x", 9999, 0, 0, 0, 1, 0, 0, 0, true, false, 1, white, false));
  EXPECT_EQ(g_nMessageBoxCount, MESSAGE_BOX_CAPACITY);
  // Gives back at least one place, so the key refused above now gets its box.
  RemoveMessageBox(1);
  ShowMessageBox(1, "x", 9999, 0, 0, 0, 1, 0, 0, 0, true, false, 1, white, false);
  EXPECT_GE(FindMessageBox(9999, 0, 0, 0, true), 0);
}

TEST_F(InterfaceClocks, SlotSixFollowsTheHudBox) {
  f32 x, y, right;
  GetMessageBoxSlot(6, &x, &y, &right);
  // Slot 6 lies six HUD box heights down plus a margin of 0.007. The height is 20 pixels of 768
  // here, which gives 0.163, and 30 of 900 with the larger font, which gives 0.207.
  EXPECT_FLOAT_EQ(y, 6.0f * 20.0f / 768.0f + 0.007f);
  g_nBackBufferWidth = 1600;
  g_nBackBufferHeight = 900;
  // The box height follows the chosen font, so the font must be chosen again after the size
  // changes.
  ChooseHudFont();
  EXPECT_EQ(g_nHudFont, 3);
  GetMessageBoxSlot(6, &x, &y, &right);
  EXPECT_FLOAT_EQ(y, 6.0f * 30.0f / 900.0f + 0.007f);
  // Slot 3 has a fixed place that does not depend on the font.
  GetMessageBoxSlot(3, &x, &y, &right);
  EXPECT_FLOAT_EQ(x, 0.55f);
  EXPECT_FLOAT_EQ(y, 0.6f);
}

// ---- HUD lines and the timed message ----------------------------------------------------------

TEST_F(InterfaceClocks, HudLinesStackBelowTheMessageLine) {
  // With the message line fully faded in, the stack starts three box heights down and each line
  // takes one more.
  g_fMessageLineFade = 1.0f;
  AddHudLine("one", false, white, false);
  AddHudLine("two", false, white, false);
  ASSERT_EQ(g_nScreenTextCount, 2u);
  EXPECT_FLOAT_EQ(g_aScreenTexts[0].m_fY, 3.0f * g_fHudBoxHeight + 0.007f);
  EXPECT_FLOAT_EQ(g_aScreenTexts[1].m_fY, 4.0f * g_fHudBoxHeight + 0.007f);
  // Hidden lines are not queued unless forced, but keep their places.
  g_bHideHudLines = 1;
  AddHudLine("three", false, white, false);
  AddHudLine("four", false, white, true);
  ASSERT_EQ(g_nScreenTextCount, 3u);
  // "three" holds row 5 without being queued, so "four", the fourth line, stands at row 3 + 3 = 6.
  // The line count includes the hidden one.
  EXPECT_FLOAT_EQ(g_aScreenTexts[2].m_fY, 6.0f * g_fHudBoxHeight + 0.007f);
  EXPECT_EQ(g_aScreenTexts[2].m_nFlagsAndFont & TEXT_FLAG_CENTRED, TEXT_FLAG_CENTRED);
  EXPECT_EQ(g_nHudLineCount, 4);
}

TEST_F(InterfaceClocks, AHudLineCancelsTheTimedMessageForGood) {
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  SetTimedMessage("saved", true, white, 2000);
  DrawTimedMessage();
  EXPECT_EQ(g_nScreenTextCount, 1u);
  AddHudLine("prompt", true, white, false);
  // Clearing the stack and the queues removes the prompt itself. The timed message still does not
  // return, because adding the line ended it and did not just cover it.
  ResetHudLineStack();
  ResetScreenTextQueues();
  DrawTimedMessage();
  EXPECT_EQ(g_nScreenTextCount, 0u);
  SetTimedMessage("again", true, white, 2000);
  // The message ends at exactly its duration, not one tick later, and drawing it is what sets the
  // expiry back to 0.
  Frame(2000);
  DrawTimedMessage();
  EXPECT_EQ(g_TimedMessage.m_nExpiryMs, 0u);  // expired
  // SetUp does not reset the frontend mode, so it would carry over into later tests.
  g_nFrontendMode = FRONTEND_CLOSED;
}

TEST_F(InterfaceClocks, ScrollingListsPauseAtTheirEnds) {
  cScrollState s;
  // The window from 0.2 to 0.5 is 0.3 high. Five rows of 0.034 need 0.17 and fit, so nothing
  // scrolls and each row keeps full alpha.
  UpdateScrollOffset(&s, 0.034f, 5, 0.2f, 0.5f, 16);
  // The walk starts at row -1 and NextVisibleScrollRow moves it on to each visible row in turn.
  i32 row = -1, rows = 0;
  f32 y, alpha;
  while (NextVisibleScrollRow(&s, &row, &y, &alpha)) {
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    ++rows;
  }
  EXPECT_EQ(rows, 5);
  EXPECT_FLOAT_EQ(s.m_fOffset, 0.0f);
  // Twenty rows overflow the window: the list creeps a pixel a frame and pauses at the end.
  for (int i = 0; i < 2000; ++i) UpdateScrollOffset(&s, 0.034f, 20, 0.2f, 0.5f, 16);
  EXPECT_GT(s.m_fOffset, 0.0f);
  // Twenty rows need 0.68, so the offset may reach at most 0.68 - 0.3 = 0.38, where the last row
  // meets the window's lower edge.
  EXPECT_LE(s.m_fOffset, 20 * 0.034f - 0.3f + 1e-5f);
}

// ---- the message line ------------------------------------------------------------------------

TEST_F(InterfaceClocks, DonationsMergeAndTheEmployerNoticeComesOnce) {
  std::strcpy(g_aPlayers[5].m_acName, "Japan");
  PostMessageLine("first", 3000, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  // Amounts are in millions. The three posts share kind and player, so they become one entry of
  // 300 whose text is built anew from the sum instead of the posted "donated".
  for (int i = 0; i < 3; ++i) PostMessageLine("donated", 3000, 0, MESSAGE_LINE_APPEND, TEXT_MONEY_DONATED_TO_YOU, 5, 100);
  ASSERT_EQ(g_nMessageLineCount, 2u);
  EXPECT_STREQ(g_aMessageLine[1].text, "~5 Japan donated $300M to you.");
  // The head merges too.
  ClearMessageLine();
  PostMessageLine("donated", 3000, 0, MESSAGE_LINE_APPEND, TEXT_MONEY_DONATED_TO_YOU, 5, 900);
  PostMessageLine("donated", 3000, 0, MESSAGE_LINE_APPEND, TEXT_MONEY_DONATED_TO_YOU, 5, 300);
  ASSERT_EQ(g_nMessageLineCount, 1u);
  // 900 + 300 = 1200 million, which is past a thousand and so is written in billions with one
  // decimal.
  EXPECT_STREQ(g_aMessageLine[0].text, "~5 Japan donated $1.2B to you.");
  PostMessageLine("hired", 3000, 0, MESSAGE_LINE_APPEND, TEXT_EMPLOYER_NOTICE, -1, -1);
  PostMessageLine("hired again", 3000, 0, MESSAGE_LINE_APPEND, TEXT_EMPLOYER_NOTICE, -1, -1);
  // One donation and one notice: the second notice is dropped, even though its text differs,
  // because its kind is already waiting.
  EXPECT_EQ(g_nMessageLineCount, 2u);
}

TEST_F(InterfaceClocks, ModesDurationsAndKeys) {
  PostMessageLine("head", 1000, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  PostMessageLine("waiting", 1000, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  PostMessageLine("urgent", 1000, 0, MESSAGE_LINE_BEHIND_HEAD, -1, -1, -1);
  EXPECT_STREQ(g_aMessageLine[0].text, "head");  // the head is not interrupted
  EXPECT_STREQ(g_aMessageLine[1].text, "urgent");
  EXPECT_STREQ(g_aMessageLine[2].text, "waiting");
  for (int i = 0; i < 12; ++i) PostMessageLine("more", 1000, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  EXPECT_EQ(g_nMessageLineCount, MESSAGE_LINE_CAPACITY);
  // On a full line an urgent entry still gets the place behind the head, and a waiting entry gives
  // way, so the count stays at the capacity.
  PostMessageLine("behind", 1000, 0, MESSAGE_LINE_BEHIND_HEAD, -1, -1, -1);
  EXPECT_EQ(g_nMessageLineCount, MESSAGE_LINE_CAPACITY);
  EXPECT_STREQ(g_aMessageLine[1].text, "behind");
  PostMessageLine("ignored", 1000, 0, 7, -1, -1, -1);
  EXPECT_EQ(g_nMessageLineCount, MESSAGE_LINE_CAPACITY);

  // Duration 0: shown for one tick, then the next entry types in under a new key.
  ClearMessageLine();
  // Also empties the boxes, so that box 0 below is the one the message line makes.
  ClearMessageBoxes();
  PostMessageLine("flash", 0, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  PostMessageLine("next", 5000, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
  // Read before the update, since the serial moves on with each head and the box key is built from
  // it.
  const i32 serial = g_nMessageLineSerial;
  UpdateMessageLine();
  ASSERT_EQ(g_nMessageBoxCount, 1u);
  EXPECT_EQ(g_aMessageBoxes[0].m_nKey, MESSAGE_LINE_KEY_BASE + u32(serial));
  EXPECT_STREQ(g_aMessageBoxes[0].m_acText, "flash");
  Frame(16);
  UpdateMessageLine();
  EXPECT_STREQ(g_aMessageLine[0].text, "next");
  Frame(16);
  UpdateMessageLine();
  EXPECT_GE(FindMessageBox(MESSAGE_LINE_KEY_BASE + u32((serial + 1) % 100), 0, 0, 0, true), 0);
  // Keys cycle through 412000 to 412099.
  for (int i = 0; i < 150; ++i) PostMessageLine("x", 0, 0, MESSAGE_LINE_REPLACE_HEAD, -1, -1, -1);
  EXPECT_GE(g_nMessageLineSerial, 0);
  EXPECT_LT(g_nMessageLineSerial, 100);
  // The fade follows the line.
  EXPECT_GT(g_fMessageLineFade, 0.0f);
  ClearMessageLine();
  EXPECT_FLOAT_EQ(g_fMessageLineFade, 0.0f);
}

TEST_F(InterfaceClocks, FeedbackReminderEveryFiveMinutesOfGameTime) {
  g_GameClock.timeMs = 299990;
  // Goes from 299990 to 300010 ms and so crosses the five minute mark at 300000. The next frame
  // ends at 300030 and crosses none, so nothing is posted.
  Frame(20);
  PostFeedbackReminder();
  ASSERT_EQ(g_nMessageLineCount, 1u);
  EXPECT_STREQ(g_aMessageLine[0].text, GetText(TEXT_FEEDBACK_REQUEST));
  EXPECT_EQ(g_aMessageLine[0].durationMs, 10000u);
  Frame(20);
  ClearMessageLine();
  PostFeedbackReminder();
  EXPECT_EQ(g_nMessageLineCount, 0u);
}

// ---- world notices through the table ----------------------------------------------------------

TEST_F(InterfaceClocks, WorldNoticesFormatFromTheTable) {
  // The values after the mode fill the table's format in order, and their types are checked
  // against it: a number where a name belongs drops the whole notice.
  PostWorldNotice(199, 5000, 0, "Paris", 3, "Spain", 4);
  ASSERT_EQ(g_nMessageLineCount, 1u);
  EXPECT_STREQ(g_aMessageLine[0].text, "Paris (~3) has been captured by Spain ~4.");
  EXPECT_EQ(g_aMessageLine[0].kind, -1);  // the world posts its notices without a kind
  PostWorldNotice(199, 5000, 0, 3, "Paris");  // arguments that do not match: nothing is posted
  EXPECT_EQ(g_nMessageLineCount, 1u);
  PostWorldNotice(120, 5000, 2);  // the launch warning replaces the head
  EXPECT_EQ(g_nMessageLineCount, 1u);
  EXPECT_STREQ(g_aMessageLine[0].text, "NUCLEAR MISSILE LAUNCH DETECTED!");
}

// ---- overlay switches and small services -------------------------------------------------------

TEST_F(InterfaceClocks, OverlaySwitchesSaveInTheirOrder) {
  g_bHideDate = 1;
  g_bShowBattleDetails = 1;
  u8 block[HUD_OVERLAY_BLOCK_BYTES];
  EncodeHudOverlayFlags(block);
  // One byte for each switch: the date is byte 1 and the battle details are byte 8, the last.
  // Saved blocks depend on this order.
  const u8 expected[HUD_OVERLAY_BLOCK_BYTES] = {0, 1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(block, expected, sizeof(block)), 0);
  ResetHudOverlay();
  EXPECT_EQ(g_bHideDate, 0);
  ASSERT_TRUE(DecodeHudOverlayFlags(block));
  EXPECT_EQ(g_HudOverlay.m_bHideDate, 1);
  // Only the last byte is invalid. The eight good ones before it must not be applied either, so
  // the block has to be checked before any switch is set.
  u8 bad[HUD_OVERLAY_BLOCK_BYTES] = {1, 1, 1, 1, 1, 1, 1, 1, 2};
  EXPECT_FALSE(DecodeHudOverlayFlags(bad));
  EXPECT_EQ(g_bHideFunds, 0);  // a refused block changes nothing
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WriteHudOverlayFlags(f));
  // Four bytes after a complete block: the first read succeeds and the second runs out of data.
  std::fwrite(block, 1, 4, f);
  // C requires a reposition between writing a stream and reading it.
  std::rewind(f);
  ResetHudOverlay();
  EXPECT_TRUE(ReadHudOverlayFlags(f));
  EXPECT_EQ(g_bShowBattleDetails, 1);
  EXPECT_FALSE(ReadHudOverlayFlags(f));  // short
  std::fclose(f);
}

TEST_F(InterfaceClocks, BlinkingUntilADeadline) {
  u32 deadline = 0;
  EXPECT_FALSE(IsBlinkingUntil(&deadline));
  deadline = g_GameClock.timeMs - 5;
  EXPECT_FALSE(IsBlinkingUntil(&deadline));
  // A deadline that has passed is cleared, so it cannot count as being ahead again when the clock
  // is set back below.
  EXPECT_EQ(deadline, 0u);
  g_GameClock.timeMs = 0x1000;
  deadline = 0x1000 + 0x2000;
  EXPECT_FALSE(IsBlinkingUntil(&deadline));  // bit 8 of 0x4000 clear
  // 256 ms later the sum is 0x1100 + 0x3000 = 0x4100, with bit 8 set, so the blink is in its lit
  // half.
  g_GameClock.timeMs = 0x1100;
  EXPECT_TRUE(IsBlinkingUntil(&deadline));
}

namespace {
// Icons refer to armies by handle, so these tests need real ones. The lists are global and are
// reset for each test.
struct HudIconLists : WorldTest {
  void SetUp() override {
    WorldTest::SetUp();
    ResetHudOverlay();
  }
};
}  // namespace

TEST_F(HudIconLists, IconsFadeSlideAndLeave) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_CAVALRY, 1, 10, 0);
  ASSERT_TRUE(a && b);
  const PoolHandle both[2] = {GetUnitHandle(a), GetUnitHandle(b)};
  const f32 targets[2][2] = {{0.1f, 0.1f}, {0.1f, 0.2f}};
  // The last argument is the time step in seconds. A new icon enters at alpha 0 and gains 2 a
  // second, so 0.2 with each later step of 0.1: five more calls bring it to 1.
  UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 2, true, 0.1f);
  cHudIconList& l = g_aHudIcons[HUD_LIST_OWN_ARMIES];
  // Looks an icon up by its handle, because the order within the list is not fixed. A handle that
  // is not listed yields the array's last slot, so that the reference stays valid.
  auto iconOf = [&](PoolHandle h) -> cHudIcon& {
    for (u32 i = 0; i < l.m_nCount; ++i)
      if (l.m_aIcons[i].m_hEntity == h) return l.m_aIcons[i];
    return l.m_aIcons[HUD_ICON_CAPACITY - 1];
  };
  ASSERT_EQ(l.m_nCount, 2u);
  EXPECT_FLOAT_EQ(iconOf(both[0]).m_fAlpha, 0.0f);
  UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 2, true, 0.1f);
  EXPECT_FLOAT_EQ(iconOf(both[0]).m_fAlpha, 0.2f);
  for (int i = 0; i < 4; ++i) UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 2, true, 0.1f);
  EXPECT_FLOAT_EQ(iconOf(both[1]).m_fAlpha, 1.0f);
  // b leaves: it fades over half a second; coming back before it is gone it fades in where it is.
  for (int i = 0; i < 4; ++i) UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 1, true, 0.1f);
  ASSERT_EQ(l.m_nCount, 2u);
  EXPECT_NEAR(iconOf(both[1]).m_fAlpha, 0.2f, 1e-5);
  const f32 moved[2][2] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
  UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, moved, 2, true, 0.1f);
  EXPECT_NEAR(iconOf(both[1]).m_fAlpha, 0.4f, 1e-5);
  // From (0.1, 0.2) to (0.5, 0.5) is a distance of 0.5, of which y makes up 0.3, a share of 0.6.
  // One step covers 0.05, so y rises by 0.03 to 0.23.
  EXPECT_NEAR(iconOf(both[1]).m_fY, 0.2f + 0.05f * 0.6f, 1e-4);  // slides at 0.5 a second
  UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 1, true, 0.1f);
  EXPECT_EQ(l.m_nCount, 2u);
  for (int i = 0; i < 2; ++i) UpdateHudIconList(HUD_LIST_OWN_ARMIES, both, targets, 1, true, 0.1f);
  EXPECT_EQ(l.m_nCount, 1u);
  EXPECT_NE(a->m_nFlagsA & 0x20, 0);
}

TEST_F(HudIconLists, SummaryAddsCarriedInfantry) {
  cUnit* inf = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* tr = Army(UNIT_TRANSPORT, 1, 0, 0);
  cUnit* cargo = Army(UNIT_INFANTRY, 1, 0, 0);
  ASSERT_TRUE(inf && tr && cargo);
  inf->m_fStrength = 0.5f;
  tr->m_fStrength = 1.0f;
  cargo->m_fStrength = 1.0f;
  // The cargo is reached only through its transport and is not in the list passed in. Its strength
  // appears on a second line under its own glyph.
  static_cast<cTransport*>(tr)->m_hCargo = GetUnitHandle(cargo);
  cUnit* list[2] = {inf, tr};
  char text[64];
  BuildArmySummary(list, 2, text, sizeof(text));
  // The literals are split because a hex escape takes in every hex digit after it: "\x8050" would
  // be read as one character.
  EXPECT_STREQ(text, "\x80" "50 \x84" "100 \n\x87" "100 ");
  BuildArmySummary(list, 0, text, sizeof(text));
  EXPECT_STREQ(text, "");
  // Fixed lists resolve their handles and leave out the dead.
  const PoolHandle handles[3] = {GetUnitHandle(inf), 0xFFFFFFF0u, GetUnitHandle(tr)};
  cUnit* out[3];
  u32 n = 0;
  HandlesToUnits(handles, 3, out, &n);
  EXPECT_EQ(n, 2u);
}

TEST_F(HudIconLists, OverlayListsSelectedArmiesAndTheirSummary) {
  ResetScreenTextQueues();
  cUnit* selected = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* near = Army(UNIT_CAVALRY, 1, 5, 0);
  ASSERT_TRUE(selected && near);
  // Both armies are passed in, so a single icon below shows that the flag drops the near one and
  // spares the selected one.
  g_bArmiesOffIconLists = 1;  // armies near the cursor are left out, the selection is not
  f32 hovered[2];
  g_GameClock.Advance(100);
  UpdateHudOverlay(nullptr, 1, &near, 0, nullptr, 1, &selected, hovered, g_GameClock.timeMs);
  const cHudIconList& l = g_aHudIcons[HUD_LIST_OWN_ARMIES];
  ASSERT_EQ(l.m_nCount, 1u);
  EXPECT_EQ(l.m_aIcons[0].m_hEntity, GetUnitHandle(selected));
  ASSERT_GE(g_nScreenTextCount, 1u);
  EXPECT_EQ(u8(g_aScreenTexts[g_nScreenTextCount - 1].m_acText[0]), 128);  // the infantry glyph of font 1
  EXPECT_EQ(g_aScreenTexts[g_nScreenTextCount - 1].m_nFlagsAndFont >> 12, 1);
  // An empty list has no summary.
  ResetScreenTextQueues();
  g_GameClock.Advance(100);
  UpdateHudOverlay(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, hovered, g_GameClock.timeMs);
  // One second is longer than the half second fade, so the icon must be gone. The text queue is
  // not cleared between the two updates, so the zero below covers both.
  g_GameClock.Advance(1000);
  UpdateHudOverlay(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, hovered, g_GameClock.timeMs);
  EXPECT_EQ(l.m_nCount, 0u);
  EXPECT_EQ(g_nScreenTextCount, 0u);
}
