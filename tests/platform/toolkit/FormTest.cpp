// Form lifecycle, closing rules and geometry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "TestForms.h"
#include "com/Failure.h"
#include "toolkit/Twips.h"

namespace toolkit::test {
namespace {

// Runs check on the form's modal loop once it is running, then hides the form.
void whileShown(Form& form, const std::function<void()>& check) {
  // The timer fires once ShowModal runs its event loop, so check sees the form shown. The captured
  // references stay valid, as the locals live until ShowModal returns, and Hide is what lets it
  // return.
  QTimer::singleShot(0, [&] {
    check();
    form.Hide();
  });
  form.ShowModal();
}

// Takes one form through created, loaded, shown, hidden, unloaded and loaded again. loads stays at
// 1 over a second Load and a show of the loaded form, and reaches 2 only after Unload.
TEST(Form, LifecycleFromCreationToReload) {
  auto form = com::make<MainForm>();
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_EQ(form->Window(), nullptr);
  EXPECT_TRUE(form->lvwRows.isNothing());

  form->SetCaption("First caption");  // before Load: applied when the window is made
  form->Load();
  ASSERT_TRUE(form->IsLoaded());
  EXPECT_FALSE(form->IsVisible());
  EXPECT_EQ(form->loads, 1);
  EXPECT_EQ(form->Window()->windowTitle(), QStringLiteral("First caption"));
  EXPECT_EQ(form->FindChild("cboCode"), form->cboCode.get());
  EXPECT_EQ(form->FindChild("nothing"), nullptr);
  form->Load();  // loading a loaded form changes nothing
  EXPECT_EQ(form->loads, 1);

  bool wasVisible = false;
  whileShown(*form, [&] {
    wasVisible = form->IsVisible();
    EXPECT_EQ(QApplication::activeModalWidget(), form->Window());
  });
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(form->IsVisible());
  EXPECT_TRUE(form->IsLoaded());  // hidden, not unloaded: the controls can still be read
  EXPECT_EQ(form->cboCode->ListCount(), 3);

  // A QPointer turns null by itself when its widget is destroyed, so it can show that the window
  // is really gone and not just let go by the form.
  QPointer<QWidget> window = form->Window();
  form->Unload();
  EXPECT_EQ(form->unloads, 1);
  EXPECT_TRUE(window.isNull()) << "the window is destroyed at once";
  EXPECT_EQ(form->Window(), nullptr);
  EXPECT_TRUE(form->cboCode.isNothing());
  // The control reference is empty after Unload, and using it raises 91 in place of following a
  // null pointer.
  try {
    form->cboCode->ListCount();
    FAIL() << "a control of an unloaded form must raise";
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 91);
  }

  form->SetCaption("Second caption");
  whileShown(*form, [] {});  // ShowModal loads again first
  EXPECT_EQ(form->loads, 2);
  EXPECT_EQ(form->Window()->windowTitle(), QStringLiteral("Second caption"));
  EXPECT_FALSE(form->cboCode.isNothing());
}

TEST(Form, UnloadFromItsOwnHandlerEndsTheModalShow) {
  auto form = com::make<MainForm>();
  // The click lands while ShowModal's loop runs, and unloading destroys that very window;
  // ShowModal must return all the same.
  QTimer::singleShot(0, [&] { QTest::mouseClick(form->cmdUnload.get(), Qt::LeftButton); });
  form->ShowModal();
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_TRUE(form->cmdUnload.isNothing());
  EXPECT_EQ(form->unloads, 1);
}

TEST(Form, FormIsQueriedAsIForm) {
  auto form = com::make<MainForm>();
  // Queried before Load, so the interface must follow the form: Window is null at first and the
  // loaded window afterwards.
  com::Ref<IForm> asForm = com::query<IForm>(form);
  ASSERT_TRUE(asForm);
  EXPECT_EQ(asForm->Window(), nullptr);
  form->Load();
  EXPECT_EQ(asForm->Window(), form->Window());
  EXPECT_EQ(Form::ofWindow(form->Window()), form.get());
}

TEST(Form, EscAndCloseDoNotCloseAFormWithoutControlBox) {
  auto form = com::make<MainForm>();
  bool visibleAfterEsc = false;
  bool visibleAfterClose = false;
  whileShown(*form, [&] {
    // Esc is sent to the window and to a text box's editor, as a key the editor does not use goes
    // on to its parent.
    QTest::keyClick(form->Window(), Qt::Key_Escape);
    QTest::keyClick(form->txtLine->editor(), Qt::Key_Escape);
    visibleAfterEsc = form->IsVisible();
    form->Window()->close();
    visibleAfterClose = form->IsVisible();
  });
  EXPECT_TRUE(visibleAfterEsc);
  EXPECT_TRUE(visibleAfterClose);
  const Qt::WindowFlags flags = form->Window()->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST(Form, CloseHidesAFormWithControlBoxButEscDoesNot) {
  auto form = com::make<MainForm>(FormStyle{.clientWidth = 3000, .clientHeight = 1500, .controlBox = true});
  bool visibleAfterEsc = false;
  // whileShown is not used here, as its Hide would end the loop too; close alone must let
  // ShowModal return.
  QTimer::singleShot(0, [&] {
    QTest::keyClick(form->Window(), Qt::Key_Escape);
    visibleAfterEsc = form->IsVisible();
    form->Window()->close();
  });
  form->ShowModal();  // returns because close hid it
  EXPECT_TRUE(visibleAfterEsc);
  EXPECT_FALSE(form->IsVisible());
  EXPECT_TRUE(form->Window()->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(Form, ClientAreaAndControlsFollowTwips) {
  auto form = com::make<MainForm>(FormStyle{.clientWidth = 11505, .clientHeight = 5520});
  form->Load();
  QWidget* window = form->Window();
  // At 15 twips a pixel, 11505 by 5520 twips give 767 by 368 pixels.
  EXPECT_EQ(window->size(), QSize(767, 368));
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";

  // Children of a frame are placed from the frame's top-left, whatever its caption.
  EXPECT_EQ(form->fraBox->geometry(), QRect(8, 0, 580, 220));
  EXPECT_EQ(form->txtComment->parentWidget(), form->fraBox.get());
  EXPECT_EQ(form->txtComment->geometry(), QRect(79, 74, 468, 34));
  EXPECT_EQ(form->cmdOK->geometry(), QRect(400, 227, 49, 41));
  // Rounds to the nearest pixel: 7 of 15 twips are under half and give 0, 8 are over half and give
  // 1.
  EXPECT_EQ(toPixels(7), 0);
  EXPECT_EQ(toPixels(8), 1);
  EXPECT_EQ(toTwips(767), 11505);
}

TEST(Form, CentredOnTheScreenOrOnItsOwner) {
  auto form = com::make<MainForm>();
  QRect placed;
  QRect chooserPlaced;
  whileShown(*form, [&] {
    placed = form->Window()->frameGeometry();
    auto chooser = com::make<ChooserForm>();
    // The chooser opens from inside the main form's modal loop, so it has an owner to be centred
    // on. Its own timer runs in the nested loop and hides it, which lets the outer check go on.
    QTimer::singleShot(0, [&] {
      chooserPlaced = chooser->Window()->frameGeometry();
      chooser->Hide();
    });
    chooser->ShowModal();
  });
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Allows 2 pixels off in x and y together, which leaves room for the rounding of half pixels.
  EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 2);
  EXPECT_LE((chooserPlaced.center() - placed.center()).manhattanLength(), 2);
}

TEST(Form, LabelSizesItselfToItsCaption) {
  auto form = com::make<MainForm>();
  form->Load();
  const int before = form->lblName->width();
  form->lblName->SetCaption("a much longer caption than before");
  EXPECT_GT(form->lblName->width(), before);
  EXPECT_EQ(form->lblName->pos(), QPoint(19, 16)) << "auto-size keeps the top-left";
}

}  // namespace
}  // namespace toolkit::test
