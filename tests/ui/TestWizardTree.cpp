// The step list: geometry and colours as drawn, selection rules, clicks with
// veto.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "UColorUtils.h"
#include "UiTestHelpers.h"
#include "WizardTree.h"

namespace {
// Checks a step-list widget by the pixels it paints, the index it keeps and the events it raises
// on clicks. Five tests share a fixture with step 1 of five selected; three build a tree of their
// own for its defaults, its state before painting and its size hint. Drawing tests grab the widget
// into an image and read pixels from it. Click tests that expect a hit must paint first, because
// painting fills the hit rectangles.
const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Lime(0, 255, 0);
const QColor Grey(128, 128, 128);

// GoogleTest builds a new fixture for each test, so a changed index does not reach the next one.
// The height of 200 holds the fifth row, which ends at y = 144 + 17 - 1 = 160; the default 140
// would cut it off.
struct TFiveSteps : ::testing::Test {
  TFiveSteps() {
    Tree.SetItems({"Open Source", "Set Target", "Map", "Summary", "Convert Data"});
    Tree.SetItemIndex(1);
    Tree.resize(200, 200);
  }
  // Bright (text) pixels inside rectangle r of the picture.
  static int BrightIn(const QImage& image, const QRect& r) {
    int n = 0;
    // bottom() and right() are the last pixels inside a QRect, hence <=. value() is the largest of
    // red, green and blue: grey gives 128 and stays out, but lime gives 255 and counts like white,
    // so r must not touch the selected box.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (image.pixelColor(x, y).value() > 160) ++n;
    return n;
  }
  TWizardTree Tree;
};

// Press and release are both delivered before this returns, so callers can check their counters at
// once.
void Click(QWidget& w, const QPoint& p) {
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, p);
}
}  // namespace

TEST(WizardTree, Defaults) {
  TWizardTree tree;
  EXPECT_EQ(tree.Items(), QStringList({"Start", "First Page", "Second Page", "Finish"}));
  EXPECT_EQ(tree.ItemIndex(), 0);
  EXPECT_EQ(tree.Color(), Black);
  EXPECT_EQ(tree.FontColor(), White);
  EXPECT_EQ(tree.LineColor(), White);
  EXPECT_EQ(tree.SelectedBoxColor(), Lime);
  EXPECT_EQ(tree.BoxColor(), Grey);
  EXPECT_EQ(tree.size(), QSize(133, 140));
  EXPECT_EQ(tree.objectName(), "WizardTree");
  tree.SetVersion("2.0");
  EXPECT_EQ(tree.Version(), "1.0");
}

TEST_F(TFiveSteps, BoxesLinesAndIndentAtTheirPlaces) {
  const QImage img = Render(Tree);
  // Rows at y = 12 + 33 i; rows 0 and 4 at x = 8, rows 1 to 3 indented by
  // BoxWidth + HorizontalSpace to x = 28.
  EXPECT_EQ(Tree.RowTop(0), 12);
  EXPECT_EQ(Tree.RowTop(4), 144);
  EXPECT_EQ(Tree.BoxLeft(0), 8);
  EXPECT_EQ(Tree.BoxLeft(1) - Tree.BoxLeft(0), 16 + 4);
  EXPECT_EQ(Tree.BoxLeft(4), 8);
  // Box 1 covers x 28 to 43 and y 45 to 61, so (43, 61) is its last pixel. The vertical lines run
  // through the box centres, x = 8 + 8 = 16 and 28 + 8 = 36.
  struct TPoint {
    int X, Y;
    QColor Expected;
    const char* What;
  } points[] = {
      {2, 2, Black, "background"},
      {12, 16, Grey, "box of step 0"},
      {30, 50, Lime, "box of the selected step 1"},
      {43, 61, Lime, "last pixel of box 1"},
      {44, 50, Black, "just right of box 1"},
      {30, 83, Grey, "box of step 2"},
      {30, 116, Grey, "box of step 3"},
      {12, 150, Grey, "box of step 4, at the left edge again"},
      {30, 150, Black, "no indented box in the last row"},
      {16, 100, White, "trunk between the outer boxes"},
      {30, 20, White, "elbow from the first box"},
      {36, 36, White, "elbow going down to the second row"},
      {36, 70, White, "line from box 1 down to box 2"},
      {36, 103, White, "line from box 2 down to box 3"},
      {36, 140, White, "line from box 3 down to the last row"},
      {30, 152, White, "line into the last box"},
  };
  for (const TPoint& p : points)
    EXPECT_EQ(img.pixelColor(p.X, p.Y), p.Expected) << p.What << " at " << p.X << "," << p.Y;
  // Every step's text is drawn right of its box, inside its hit rectangle.
  ASSERT_EQ(Tree.StepRects().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const QRect hit = Tree.StepRects()[static_cast<size_t>(i)];
    EXPECT_EQ(hit.top(), Tree.RowTop(i));
    EXPECT_EQ(hit.left(), Tree.BoxLeft(i));
    EXPECT_EQ(hit.height(), 17);
    // Outer rows give 8 + 16 + 4 + 12 = 40, past the white line at x = 36 that would otherwise
    // count as text; indented rows give 28 + 20 = 48.
    const int textLeft = hit.left() + 16 + 4 + ((i == 0 || i == 4) ? 4 + 8 : 0);
    EXPECT_GT(BrightIn(img, QRect(textLeft, hit.top(), 60, 17)), 20) << "text of step " << i;
  }
}

TEST_F(TFiveSteps, SelectedTextIsBold) {
  // The same text, selected and not: bold puts more white on the panel.
  const QRect textOfRow1(Tree.BoxLeft(1) + 20, Tree.RowTop(1), 120, 17);
  const int bold = BrightIn(Render(Tree), textOfRow1);
  Tree.SetItemIndex(2);
  const int normal = BrightIn(Render(Tree), textOfRow1);
  // The margin of 10 keeps a few stray pixels from passing as bold.
  EXPECT_GT(bold, normal + 10);
  EXPECT_EQ(Render(Tree).pixelColor(30, 50), Grey);
  EXPECT_EQ(Render(Tree).pixelColor(30, 83), Lime);
}

TEST_F(TFiveSteps, ItemIndexOutsideTheStepsIsIgnored) {
  // 5 is one past the last step and -2 is too low; -1 is accepted and leaves no step selected, so
  // every box is grey.
  Tree.SetItemIndex(5);
  EXPECT_EQ(Tree.ItemIndex(), 1);
  Tree.SetItemIndex(-2);
  EXPECT_EQ(Tree.ItemIndex(), 1);
  Tree.SetItemIndex(-1);
  EXPECT_EQ(Tree.ItemIndex(), -1);
  const QImage img = Render(Tree);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(img.pixelColor(Tree.BoxLeft(i) + 4, Tree.RowTop(i) + 4), Grey) << i;
}

TEST_F(TFiveSteps, PageLook) {
  // Moves off the fixture's step 1, so that finding 1 afterwards shows ApplyPageLook set it.
  Tree.SetItemIndex(3);
  Tree.ApplyPageLook();
  EXPECT_EQ(Tree.ItemIndex(), 1);
  EXPECT_GE(Tree.minimumWidth(), 160);
  const QImage img = Render(Tree);
  EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0x40, 0x80));  // $804000 is blue 80, green 40, red 0
  EXPECT_EQ(img.pixelColor(30, 50), Lime);
}

TEST_F(TFiveSteps, ClickSelectsUnlessVetoed) {
  Tree.show();
  Render(Tree);  // hit rectangles come from painting
  int changing = 0;
  int changed = 0;
  int proposed = -9;
  bool allow = false;
  // The tree reads the last argument back after the call; false keeps the old selection.
  Tree.OnChanging = [&](TWizardTree* sender, int index, bool& a) {
    EXPECT_EQ(sender, &Tree);
    ++changing;
    proposed = index;
    a = allow;
  };
  Tree.OnChange = [&](TWizardTree*) { ++changed; };

  // On the text of step 3, vetoed: nothing changes.
  const QPoint onText3(Tree.BoxLeft(3) + 16 + 4 + 5, Tree.RowTop(3) + 8);
  Click(Tree, onText3);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(proposed, 3);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Tree.ItemIndex(), 1);

  // Allowed: selected, OnChange once.
  allow = true;
  Click(Tree, onText3);
  EXPECT_EQ(Tree.ItemIndex(), 3);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 1);

  // On the box of step 0.
  Click(Tree, QPoint(Tree.BoxLeft(0) + 2, Tree.RowTop(0) + 2));
  EXPECT_EQ(Tree.ItemIndex(), 0);
  EXPECT_EQ(changed, 2);

  // On the selected step, and beside every step: no event at all.
  Click(Tree, QPoint(Tree.BoxLeft(0) + 2, Tree.RowTop(0) + 2));
  Click(Tree, QPoint(2, 2));
  // y = 78 + 19 = 97 lies between row 2, which ends at 94, and row 3, which starts at 111.
  Click(Tree, QPoint(Tree.BoxLeft(2) + 2, Tree.RowTop(2) + 17 + 2));  // in the gap below a box
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(Tree.ItemIndex(), 0);
}

TEST(WizardTree, ClickBeforeTheFirstPaintFindsNoStep) {
  TWizardTree tree;
  int events = 0;
  tree.OnChanging = [&](TWizardTree*, int, bool&) { ++events; };
  // Row positions are known without painting but hit rectangles are not, so even a point inside
  // box 1 belongs to no step.
  EXPECT_EQ(tree.StepAt(QPoint(tree.BoxLeft(1) + 2, tree.RowTop(1) + 2)), -1);
  Click(tree, QPoint(tree.BoxLeft(1) + 2, tree.RowTop(1) + 2));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(tree.ItemIndex(), 0);
}

TEST(WizardTree, LongStepNamesWidenTheHint) {
  TWizardTree tree;
  // Measured before SetItems, while the longest name is still "Second Page".
  const int narrow = tree.minimumSizeHint().width();
  tree.SetItems({"Start", "A step with a much longer name than the others", "Finish"});
  EXPECT_GT(tree.minimumSizeHint().width(), narrow + 100);
}
