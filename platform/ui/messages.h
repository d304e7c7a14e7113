// Message numbers, style bits and key codes, with the values the program's code is written
// against.
#pragma once

#include <cstdint>

namespace velmora::platform {

// Window messages.
inline constexpr uint32_t WM_NULL = 0x0000;
// The numbers from here to WM_PRINTCLIENT lie below WM_USER. GetMessage and PeekMessage filter by
// a min and max number, so a value decides which filters let a message through, not only which
// handler runs.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
// Carries the exit code in wParam and makes GetMessage return false. A nested loop that takes it
// has to post it again, otherwise the enclosing loops would keep running.
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
// Under Win32 rules the SYS variants replace the plain key messages while Alt is held, and for
// F10, so a handler of WM_KEYDOWN alone misses Alt+F4.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
// PumpWaitingMessages passes this number as both min and max to take timers alone, and then does
// the same with WM_PAINT.
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_INITMENU = 0x0116;
inline constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
inline constexpr uint32_t WM_MENUSELECT = 0x011F;
inline constexpr uint32_t WM_MENUCHAR = 0x0120;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// Each button takes three numbers in a row: down, up, double click. Left has 0x0201 to 0x0203,
// right 0x0204 to 0x0206 and middle 0x0207 to 0x0209.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr uint32_t WM_PRINTCLIENT = 0x0318;  // wParam: Canvas* to draw the client area on
// In the Win32 layout, numbers from here to 0x7FFF are private to a window class, and those from
// WM_APP to 0xBFFF belong to the application. The same WM_USER number can therefore mean different
// things to two classes.
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;
// Numbers handed out by RegisterWindowMessage.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
// The range is inclusive and holds 0x4000 (16384) numbers. 0 lies outside it, so it can stand for
// a failed registration.
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

// WM_ACTIVATE low word.
inline constexpr uint16_t WA_INACTIVE = 0;
inline constexpr uint16_t WA_ACTIVE = 1;
// Activation by a mouse click. Code that asks whether a window became active should compare with
// WA_INACTIVE, since testing for WA_ACTIVE alone misses this value.
inline constexpr uint16_t WA_CLICKACTIVE = 2;

// Mouse-key flags in the wParam of mouse messages.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
// The flags are separate bits and combine: a drag with the left button and Ctrl held gives 0x0001
// | 0x0008 = 0x0009, so test them with & and not ==.
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// TrackMouseEvent flags.
inline constexpr uint32_t TME_HOVER = 0x0001;
inline constexpr uint32_t TME_LEAVE = 0x0002;
// Combined with the request it withdraws: TME_CANCEL | TME_LEAVE is 0x80000002.
inline constexpr uint32_t TME_CANCEL = 0x80000000;
// Not a flag: it goes in the hover time argument of TrackMouseEvent, where Win32 reads it as the
// system's default time.
inline constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;  // reached by Tab in a dialog
// Extended styles.
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;  // not shown in the taskbar
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;
// Has the same bit as WS_DISABLED, just as WS_EX_UNMANAGED_POPUP shares its bit with WS_CHILD.
// Styles and extended styles must therefore stay in separate words and never be merged or tested
// against each other.
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;
// Our own: a popup the desktop's window manager leaves alone (menus, tooltips).
inline constexpr uint32_t WS_EX_UNMANAGED_POPUP = 0x40000000;
// Class style: the window receives double-click messages.
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
// The commands are plain values, not bits, so they can't be combined. This one and SW_SHOWNA show
// the window without activating it in Win32.
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// RedrawWindow flags.
inline constexpr uint32_t RDW_INVALIDATE = 0x0001;
// These are bits: invalidating, erasing and painting at once is 0x0001 | 0x0004 | 0x0100 = 0x0105.
inline constexpr uint32_t RDW_ERASE = 0x0004;
inline constexpr uint32_t RDW_UPDATENOW = 0x0100;

// Virtual key codes.
inline constexpr uint32_t VK_BACK = 0x08;
// Key codes name keys, not characters. VK_LEFT is 0x25, which is also the character '%', so a
// WM_CHAR value must not be compared with these constants.
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;
// Function keys are numbered in a row from VK_F1, so Fn is 0x70 + n - 1: F4 gives 0x73 and F10
// gives 0x79.
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_BROWSER_BACK = 0xA6;
inline constexpr uint32_t VK_VOLUME_MUTE = 0xAD;
inline constexpr uint32_t VK_VOLUME_DOWN = 0xAE;
inline constexpr uint32_t VK_VOLUME_UP = 0xAF;
inline constexpr uint32_t VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr uint32_t VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr uint32_t VK_MEDIA_STOP = 0xB2;
inline constexpr uint32_t VK_MEDIA_PLAY_PAUSE = 0xB3;

// Control notifications: WM_COMMAND high words and WM_NOTIFY codes.
inline constexpr uint16_t BN_CLICKED = 0;
// The values are only distinct within one kind of control, so a WM_COMMAND handler has to know
// which control sent the code. As an example, EN_CHANGE from control 100 arrives as wParam
// 0x03000064: HighWord gives 0x0300 and LowWord gives 100.
inline constexpr uint16_t CBN_SELCHANGE = 1;
inline constexpr uint16_t CBN_EDITCHANGE = 5;
inline constexpr uint16_t CBN_EDITUPDATE = 6;
inline constexpr uint16_t EN_CHANGE = 0x0300;
// WM_NOTIFY codes are negative and need a signed int. Squeezed through the unsigned HighWord, -2
// would come back as 65534 and match nothing.
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_COLUMNCLICK = -108;

// Message-box types and answers.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
// The icon is a number in the second hex digit, not a set of bits: 0x30 equals MB_ICONERROR |
// MB_ICONQUESTION. Mask with 0xF0 and compare. A type adds one button set and one icon, so
// MB_YESNO | MB_ICONQUESTION is 0x24.
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

}  // namespace velmora::platform
