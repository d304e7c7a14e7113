/*
 * Opens popup menus on the headless window system and drives them from inside their own modal
 * loop. Since the call that shows a menu returns only once it has closed, a test passes its
 * actions as a list of steps, and Driver runs them one by one from a timer while the menu is open.
 * Owner records the commands and notices that the menu sends back. Track ties these together: it
 * starts the driver, shows the menu, and then checks that no menu window is left and that loop
 * entries and exits match. Time moves through the manual clock, so a hover happens when a step
 * asks for it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/headless_backend.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "skin/menu/gradient_menu.h"
#include "tools/desktop-driver/skin_places.h"

using namespace velmora::platform;

namespace {

constexpr uint32_t kSearch = 1001, kSave = 1002, kExit = 1003, kMain = 2001, kExtended = 2002;

// Records what the menu tells its owner.
class Owner : public Window {
 public:
  // The window is destroyed while the object is still an Owner. In the base class destructor,
  // messages sent during the destruction could no longer reach this WindowProc.
  ~Owner() override { Destroy(); }
  LResult WindowProc(uint32_t m, WParam w, LParam l) override {
    switch (m) {
      case WM_COMMAND:
        commands.push_back(LowWord(w));
        return 0;
      case WM_ENTERMENULOOP:
        ++enters;
        return 0;
      case WM_EXITMENULOOP:
        ++exits;
        return 0;
      case WM_INITMENU:
        ++init_menu;
        return 0;
      case WM_INITMENUPOPUP:
        ++init_popup;
        return 0;
      case WM_MENUCHAR:
        menu_chars.push_back(static_cast<char32_t>(LowWord(w)));
        // The answer is set by the test. Its high word tells the menu what to do and its low word
        // names the item.
        return menu_char_answer;
      default:
        return DefWindowProc(m, w, l);
    }
  }
  std::vector<uint32_t> commands;
  std::vector<char32_t> menu_chars;
  LResult menu_char_answer = 0;
  int enters = 0, exits = 0, init_menu = 0, init_popup = 0;
};

// Runs one scripted step each time everything queued before it has been handled (its timer is
// the lowest-priority message), while a menu's modal loop runs.
class Driver : public Window {
 public:
  explicit Driver(ManualClock& clock) : clock_(clock) {}
  ~Driver() override { Destroy(); }
  // Must be called before the menu is shown, because showing it blocks until the menu has closed.
  // The steps often hold references to the menu, which is fine as long as they run before it goes
  // out of scope.
  void Start(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    Arm();
  }
  bool forced_close = false;
  HeadlessBackend* backend = nullptr;

  LResult WindowProc(uint32_t m, WParam w, LParam l) override {
    if (m != WM_TIMER)
      return DefWindowProc(m, w, l);
    // The timer is stopped before the step and armed again after it. A step that handles messages
    // itself therefore cannot set off the next one halfway through.
    KillTimer(hwnd(), 1);
    if (next_ < steps_.size()) {
      steps_[next_++]();
      Arm();
    } else if (FindWindow(&kMenuClass, nullptr) && escapes_++ < 10) {
      // The script left a menu open: close it so the test ends, and say so.
      forced_close = true;
      // Escape is sent at most ten times over the driver's life. After that the timer is not armed
      // again, so the fallback cannot repeat without end.
      backend->KeyDown(VK_ESCAPE);
      Arm();
    }
    return 0;
  }

 private:
  void Arm() {
    // The clock stands still unless told to move, so after setting a timer of 1 ms it is advanced
    // by that same 1 ms. The timer is then due as soon as the queue is empty.
    SetTimer(hwnd(), 1, 1);
    clock_.Advance(std::chrono::milliseconds(1));
  }
  // FindWindow takes a pointer to the class name, so the name has to be a string object with an
  // address.
  inline static const std::string kMenuClass = "BitmapMenu";
  ManualClock& clock_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  int escapes_ = 0;
};

class GradientMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>(Size{1280, 720});
    // The plain pointer is taken before ownership moves to the window system. It stays valid as
    // long as system_ lives.
    backend_ = backend.get();
    driver_.backend = backend_;
    system_ = std::make_unique<WindowSystem>(std::move(backend), clock_);
    CreateParams p;
    p.class_name = "Vel_mora3";
    p.title = "Velmora3";
    p.rect = Rect::FromXywh(100, 100, 500, 400);
    p.style = WS_POPUP | WS_VISIBLE;
    ASSERT_TRUE(owner_.Create(p));
    CreateParams d;
    d.class_name = "Driver";
    d.style = WS_POPUP;
    ASSERT_TRUE(driver_.Create(d));
    PumpWaitingMessages(PumpFilter::kAll);

    sub_ = Menu::Create();
    sub_->Append(MF_STRING | MF_CHECKED, kMain, "&Main Screen");
    sub_->Append(MF_STRING, kExtended, "&Virtual Extended Screen");
    greyed_sub_ = Menu::Create();
    greyed_sub_->Append(MF_STRING, 3001, "4:3");
    // The tests address items by position, with the separator counted: 0 search, 1 separator, 2
    // projection source, 3 the greyed submenu, 4 save, 5 the greyed exit. An item added at the end
    // gets 6; one inserted earlier would shift the positions used in the steps.
    menu_ = Menu::Create();
    menu_->Append(MF_STRING, kSearch, "&Search Server");
    menu_->Append(MF_SEPARATOR, 2024, "");
    menu_->Append(MF_POPUP, 2006, "&Projection Source", sub_);
    menu_->Append(MF_POPUP | MF_GRAYED, 2004, "Magnifier Option", greyed_sub_);
    menu_->Append(MF_STRING, kSave, "S&ave current as..");
    menu_->Append(MF_STRING | MF_GRAYED, kExit, "E&xit");
  }

  // Shows `menu` at (150, 150) and runs `steps` while it is open.
  void Track(CGradientMenu& menu, std::vector<std::function<void()>> steps) {
    // The steps are queued first because TrackPopup does not return until the menu is closed. The
    // pump afterwards delivers messages still waiting for the owner, so the tests can read its
    // records straight after this call.
    driver_.Start(std::move(steps));
    EXPECT_EQ(menu.TrackPopup(owner_.hwnd(), menu_, 150, 150, nullptr), 1);
    PumpWaitingMessages(PumpFilter::kAll);
    EXPECT_FALSE(driver_.forced_close) << "the script did not close the menu";
    EXPECT_EQ(owner_.enters, owner_.exits);
    const std::string cls = "BitmapMenu";
    EXPECT_FALSE(FindWindow(&cls, nullptr));
  }

  Point ItemCentre(const CGradientMenu& menu, int index) {
    // The toolbar has its own coordinates, so the centre is converted to the screen position that
    // the mouse calls expect. The menu must be open, which is why this is called from within the
    // steps.
    const Rect r = menu.toolbar()->ButtonAt(index)->rect;
    return ClientToScreen(menu.toolbar()->hwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  void Key(uint32_t vk) { backend_->KeyDown(vk); }
  // Has to run in a later step than the mouse move. The move must have been handled for the hover
  // time to be counted from it.
  void Hover() { clock_.Advance(std::chrono::milliseconds(WindowSystem::kDefaultHoverMs)); }

  ManualClock clock_;
  HeadlessBackend* backend_;
  // Members are destroyed in reverse order, so the owner and driver windows below go before the
  // window system, and the clock above goes last.
  std::unique_ptr<WindowSystem> system_;
  Owner owner_;
  Driver driver_{clock_};
  MenuHandle menu_, sub_, greyed_sub_;
};

TEST_F(GradientMenuTest, ClickingACommandPostsItOnceAndClosesTheMenu) {
  CGradientMenu top(0, 0);
  Track(top, {[&] {
          EXPECT_TRUE(top.IsOpen());
          backend_->Click(ItemCentre(top, 0));
        }});
  EXPECT_EQ(owner_.commands, (std::vector<uint32_t>{kSearch}));
  EXPECT_EQ(owner_.init_menu, 1);
  EXPECT_EQ(owner_.enters, 1);
  EXPECT_FALSE(top.IsOpen());
}

TEST_F(GradientMenuTest, HoverOpensASubmenuWhoseCommandClosesEveryLevel) {
  CGradientMenu top(0, 0);
  Track(top, {[&] { backend_->MouseMove(ItemCentre(top, 2)); }, [&] { Hover(); },
              [&] {
                ASSERT_TRUE(top.open_submenu());
                // The popup notice comes from the submenu alone, while each open level sends its
                // own enter notice: one for the top menu and one for the submenu make 2.
                EXPECT_EQ(owner_.init_popup, 1);
                EXPECT_EQ(owner_.enters, 2);
                backend_->Click(ItemCentre(*top.open_submenu(), 1));
              }});
  EXPECT_EQ(owner_.commands, (std::vector<uint32_t>{kExtended}));
  EXPECT_EQ(owner_.exits, 2);
}

TEST_F(GradientMenuTest, EscInASubmenuClosesEveryLevelAndLeftClosesOnlyTheSubmenu) {
  CGradientMenu top(0, 0);
  Track(top, {[&] {
                // With nothing highlighted, the first press goes to position 0. The second skips
                // the separator at 1 and lands on 2, whose submenu the right arrow opens.
                Key(VK_DOWN);  // Search
                Key(VK_DOWN);  // the separator is skipped: Projection Source
                Key(VK_RIGHT);
              },
              [&] {
                ASSERT_TRUE(top.open_submenu());
                EXPECT_EQ(top.open_submenu()->toolbar()->hot_item(), 0);  // opened by key
                Key(VK_LEFT);
              },
              [&] {
                EXPECT_FALSE(top.open_submenu());
                EXPECT_TRUE(IsWindow(top.hwnd()));
                // Just the submenu's loop has ended; the top menu's is still running. Reopening
                // the submenu makes the third enter notice checked at the end.
                EXPECT_EQ(owner_.exits, 1);
                Key(VK_RIGHT);  // the same item opens again
              },
              [&] {
                ASSERT_TRUE(top.open_submenu());
                Key(VK_ESCAPE);
              }});
  EXPECT_TRUE(owner_.commands.empty());
  EXPECT_EQ(owner_.enters, 3);
}

TEST_F(GradientMenuTest, ActivatingAnotherWindowClosesTheWholeChain) {
  Owner other;
  CreateParams p;
  p.class_name = "Other";
  p.rect = Rect::FromXywh(900, 100, 200, 200);
  p.style = WS_POPUP | WS_VISIBLE;
  ASSERT_TRUE(other.Create(p));
  // The owner is made active first, so that the later click on the other window is a real change
  // of activation.
  SetActiveWindow(owner_.hwnd());
  CGradientMenu top(0, 0);
  Track(top, {[&] { backend_->MouseMove(ItemCentre(top, 2)); }, [&] { Hover(); },
              [&] {
                ASSERT_TRUE(top.open_submenu());
                // This is the centre of the other window, far from both menu levels. One click
                // there has to close the submenu and the top menu without choosing anything.
                backend_->Click({1000, 200});
              }});
  EXPECT_TRUE(owner_.commands.empty());
  EXPECT_EQ(GetActiveWindow(), other.hwnd());
}

TEST_F(GradientMenuTest, MnemonicsActivateCycleOrAskTheOwner) {
  // Exit is greyed in the common menu. It is enabled here so that its key can choose it in the
  // last step.
  menu_->EnableItem(kExit, MF_BYCOMMAND | MF_ENABLED);
  // Gives the letter S a second user at position 6, beside the search item at 0. The save item
  // does not count, as its marked letter is A.
  menu_->Append(MF_STRING, 1004, "&Show Login Code");
  owner_.menu_char_answer = static_cast<LResult>((2u << 16) | kSave);
  CGradientMenu top(0, 0);
  Track(top, {[&] {
                backend_->TypeText("s");  // two items use S: the first becomes hot
              },
              [&] {
                EXPECT_EQ(top.toolbar()->hot_item(), 0);
                backend_->TypeText("S");
              },
              [&] {
                // The same letter moves on to the next item that uses it, in either case, and
                // chooses nothing. A letter with a single user chooses its item at once, as X does
                // below.
                EXPECT_EQ(top.toolbar()->hot_item(), 6);
                EXPECT_TRUE(owner_.commands.empty());
                backend_->TypeText("q");  // nobody's: the owner answers "execute Save"
              },
              [&] {
                EXPECT_EQ(owner_.menu_chars, (std::vector<char32_t>{'q'}));
                // The owner already has the command while the menu is still open, which is why
                // another letter can be typed into it.
                EXPECT_EQ(owner_.commands, (std::vector<uint32_t>{kSave}));
                backend_->TypeText("x");  // one item: chosen
              }});
  EXPECT_EQ(owner_.commands, (std::vector<uint32_t>{kSave, kExit}));
}

TEST_F(GradientMenuTest, DisabledItemsIgnoreClicksAndHover) {
  CGradientMenu top(0, 0);
  Track(top, {[&] { backend_->Click(ItemCentre(top, 5)); },      // greyed Exit
              [&] { backend_->MouseMove(ItemCentre(top, 3)); },  // greyed submenu
              [&] { Hover(); },
              [&] {
                EXPECT_FALSE(top.open_submenu());
                // A greyed item is not even highlighted under the mouse. The menu also stays open
                // after the click on the greyed exit item, so Escape is needed to end the script.
                EXPECT_EQ(top.toolbar()->hot_item(), -1);
                EXPECT_TRUE(IsWindow(top.hwnd()));
                Key(VK_ESCAPE);
              }});
  EXPECT_TRUE(owner_.commands.empty());
  EXPECT_EQ(owner_.init_popup, 0);
}

TEST_F(GradientMenuTest, TheBandIsPaintedFromTheTopColourToTheBottomColour) {
  CGradientMenu top(24, 1);
  // These colours have red in the lowest byte, so 0x0000FF is pure red and 0xFF8080 a light blue.
  // FromColorRef puts the bytes in the order that surface pixels use.
  top.SetColors(0x0000FF, 0xFF8080, 0xFFFFFF);
  top.SetTitle("Velmora3");
  Track(top, {[&] {
          const Surface shot = backend_->Snapshot(top.hwnd());
          const Rect band = top.BandRect();
          ASSERT_EQ(band.Width(), 24);
          // Both ends must be exact, not just close. The check halfway down then rules out a band
          // filled with the top colour alone.
          EXPECT_EQ(shot.Pixel(band.left, band.top), FromColorRef(0x0000FF));
          EXPECT_EQ(shot.Pixel(band.right - 1, band.bottom - 1), FromColorRef(0xFF8080));
          EXPECT_NE(shot.Pixel(band.left, (band.top + band.bottom) / 2), FromColorRef(0x0000FF));
          // Every item has a row of its own, greyed ones included.
          for (int i = 1; i < top.toolbar()->ButtonCount(); ++i) {
            EXPECT_EQ(top.toolbar()->ButtonAt(i)->rect.top,
                      top.toolbar()->ButtonAt(i - 1)->rect.bottom);
          }
          Key(VK_ESCAPE);
        }});
}

// The desktop driver clicks menu rows where it works them out from the row metrics and the
// popup's place; they must be where the menu has them, with and without a band.
TEST_F(GradientMenuTest, TheDriversMenuRowsAreWhereTheMenuHasThem) {
  for (int band : {0, 24}) {
    CGradientMenu top(band, 0);
    Track(top, {[&] {
            // The driver gets no access to the menu itself. From the band width and the list of
            // separators it has to work out the same rows that the open menu reports.
            velmora::desktop_driver::MenuRows rows;
            rows.band_width = band;
            for (int i = 0; i < top.toolbar()->ButtonCount(); ++i)
              rows.separators.push_back(top.toolbar()->ButtonAt(i)->item.separator);
            const Rect popup = GetWindowRect(top.hwnd());
            // The heights are compared first. If they differ, the row metrics are off as a whole
            // and not just for one row.
            EXPECT_EQ(rows.PopupHeight(), popup.Height()) << "band " << band;
            for (int i = 0; i < top.toolbar()->ButtonCount(); ++i) {
              const Rect r = top.toolbar()->ButtonAt(i)->rect;
              // The driver's rows are in screen coordinates, so the button's corner is converted
              // before the comparison. Width and height are the same in both systems.
              const Point corner = ClientToScreen(top.toolbar()->hwnd(), {r.left, r.top});
              EXPECT_EQ(rows.RowOnScreen(popup, static_cast<size_t>(i)),
                        Rect::FromXywh(corner.x, corner.y, r.Width(), r.Height()))
                  << "band " << band << ", row " << i;
            }
            // The number of rows is the first position past the end, and it must give no place at
            // all instead of a rectangle below the menu.
            EXPECT_FALSE(rows.RowOnScreen(popup, rows.separators.size()));
            Key(VK_ESCAPE);
          }});
  }
}

}  // namespace
