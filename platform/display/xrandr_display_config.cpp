/*
 * Maps the XRandR view of one X screen onto display paths: a CRTC serves as a source, an output as
 * a target, and their positions in the screen resources are the ids. Each call reads the screen
 * anew through a ScreenResources object, so ids hold only while the server keeps its lists in the
 * same order. Build turns that reading into paths and modes for GetBufferSizes and Query, and
 * Apply goes the other way, checking the whole configuration before it touches a CRTC. The one
 * piece of state kept between calls, besides the connection, is the set of outputs marked
 * available by SetTargetPersistence.
 */
#include "platform/display/xrandr_display_config.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <map>

#include "platform/x11/x11_error_trap.h"

namespace velmora::platform {
namespace {

// CRTCs and outputs of the screen share this one adapter. It must differ from 0, 0, which
// ExtendToDisplayTarget takes as any adapter.
constexpr DisplayAdapterId kScreenAdapter{1, 0};
constexpr long kGeneralFailure = 31;

// Owns the resources of one look at the screen.
class ScreenResources {
 public:
  // The Current variant returns what the server already knows without probing the outputs, which
  // keeps repeated queries quick. The result may be null, so ok() has to be checked before the
  // other accessors are used.
  ScreenResources(Display* display, Window root)
      : display_(display), resources_(XRRGetScreenResourcesCurrent(display, root)) {}
  // Pointers handed out by Crtc, Output and Mode die here; callers must not keep them longer than
  // this object.
  ~ScreenResources() {
    for (auto& [id, info] : crtcs_)
      XRRFreeCrtcInfo(info);
    for (auto& [id, info] : outputs_)
      XRRFreeOutputInfo(info);
    if (resources_)
      XRRFreeScreenResources(resources_);
  }
  // A copy would free the same X structures a second time.
  ScreenResources(const ScreenResources&) = delete;
  ScreenResources& operator=(const ScreenResources&) = delete;

  bool ok() const { return resources_ != nullptr; }
  XRRScreenResources* get() const { return resources_; }
  int crtc_count() const { return resources_->ncrtc; }
  int output_count() const { return resources_->noutput; }
  RRCrtc crtc_id(int index) const { return resources_->crtcs[index]; }
  RROutput output_id(int index) const { return resources_->outputs[index]; }
  // Turns an X id into the position used as source id; -1 when the id is not in this reading of
  // the screen.
  int CrtcIndex(RRCrtc id) const {
    for (int i = 0; i < resources_->ncrtc; ++i) {
      if (resources_->crtcs[i] == id)
        return i;
    }
    return -1;
  }
  int OutputIndex(RROutput id) const {
    for (int i = 0; i < resources_->noutput; ++i) {
      if (resources_->outputs[i] == id)
        return i;
    }
    return -1;
  }
  // Fetched on first use and then cached, so repeated calls cost no round trip and keep giving the
  // first answer even after Apply has changed the CRTC. A failed fetch gives null and is tried
  // again on the next call.
  XRRCrtcInfo* Crtc(int index) {
    auto& info = crtcs_[index];
    if (!info)
      info = XRRGetCrtcInfo(display_, resources_, resources_->crtcs[index]);
    return info;
  }
  XRROutputInfo* Output(int index) {
    auto& info = outputs_[index];
    if (!info)
      info = XRRGetOutputInfo(display_, resources_, resources_->outputs[index]);
    return info;
  }
  // Yields null for None as well, which is how Build recognises a CRTC that is off.
  const XRRModeInfo* Mode(RRMode id) const {
    for (int i = 0; i < resources_->nmode; ++i) {
      if (resources_->modes[i].id == id)
        return &resources_->modes[i];
    }
    return nullptr;
  }
  bool CrtcActive(int index) { return Crtc(index) && Crtc(index)->mode != None; }

 private:
  Display* display_;
  XRRScreenResources* resources_;
  std::map<int, XRRCrtcInfo*> crtcs_;
  std::map<int, XRROutputInfo*> outputs_;
};

uint32_t RotationCode(Rotation rotation) {
  // The mask keeps the four rotation bits and drops the reflection bits, which would otherwise
  // match no case: RR_Rotate_90 with RR_Reflect_X is 2 + 16 = 18, and 18 & 0xF is 2 again.
  switch (rotation & 0xF) {
    case RR_Rotate_90:
      return kDisplayRotation90;
    case RR_Rotate_180:
      return kDisplayRotation180;
    case RR_Rotate_270:
      return kDisplayRotation270;
    default:
      return kDisplayRotationIdentity;
  }
}

// Reverse of RotationCode; a code of 0 or an unknown one means no rotation.
Rotation XRotation(uint32_t code) {
  switch (code) {
    case kDisplayRotation90:
      return RR_Rotate_90;
    case kDisplayRotation180:
      return RR_Rotate_180;
    case kDisplayRotation270:
      return RR_Rotate_270;
    default:
      return RR_Rotate_0;
  }
}

// X depth counts the significant bits of a pixel, so 15 is reported as the 16-bit format, and 24
// or 30 as the 32-bit one.
int32_t PixelFormat(int depth) {
  if (depth <= 8)
    return kDisplayPixelFormat8;
  if (depth <= 16)
    return kDisplayPixelFormat16;
  return kDisplayPixelFormat32;
}

// The mode of the output with that size (the first one when width is 0).
RRMode FindOutputMode(ScreenResources& screen, XRROutputInfo* output, uint32_t width,
                      uint32_t height) {
  // Searches the output's own mode list, since a mode of the screen need not be usable on this
  // output. Refresh rates are not compared, so of several modes with the same size the earliest in
  // the list wins.
  for (int i = 0; i < output->nmode; ++i) {
    const XRRModeInfo* mode = screen.Mode(output->modes[i]);
    if (mode && (width == 0 || (mode->width == width && mode->height == height)))
      return mode->id;
  }
  return None;
}

}  // namespace

std::unique_ptr<XRandRDisplayConfig> XRandRDisplayConfig::Open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display)
    return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // CRTCs and outputs exist from XRandR 1.2 on, so 1.1 is turned down and 1.2 or 2.0 accepted. A
  // null result leaves the caller without path configuration from this server.
  if (!XRRQueryExtension(display, &event_base, &error_base) ||
      !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
    // No object owns the connection yet, so it has to be closed here; after the line below the
    // destructor does it.
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<XRandRDisplayConfig>(new XRandRDisplayConfig(display));
}

XRandRDisplayConfig::XRandRDisplayConfig(Display* display) : display_(display) {}

XRandRDisplayConfig::~XRandRDisplayConfig() {
  XCloseDisplay(display_);
}

void XRandRDisplayConfig::Build(DisplayQueryScope scope, std::vector<DisplayPath>& paths,
                                std::vector<DisplayMode>& modes) {
  paths.clear();
  modes.clear();
  ScreenResources screen(display_, DefaultRootWindow(display_));
  // An unreadable screen leaves both lists empty, and GetBufferSizes then reports zero counts.
  if (!screen.ok())
    return;
  const int32_t pixel_format = PixelFormat(DefaultDepth(display_, DefaultScreen(display_)));
  // Every output counts as forcible, even one whose details cannot be read. A connected output in
  // use gives 0x2 + 0x10 + 0x1 = 0x13; an unconnected, idle one marked by SetTargetPersistence
  // gives 0x2 + 0x4 = 0x6.
  auto target_flags = [&](int output_index) {
    XRROutputInfo* output = screen.Output(output_index);
    uint32_t flags = kDisplayTargetForcible;
    if (!output)
      return flags;
    if (output->connection == RR_Connected)
      flags |= kDisplayTargetForcedAvailabilitySystem;
    if (available_outputs_.count(static_cast<uint32_t>(output_index)))
      flags |= kDisplayTargetForcedAvailabilityBoot;
    if (output->crtc != None)
      flags |= kDisplayTargetInUse;
    return flags;
  };

  for (int c = 0; c < screen.crtc_count(); ++c) {
    XRRCrtcInfo* crtc = screen.Crtc(c);
    const XRRModeInfo* mode = crtc ? screen.Mode(crtc->mode) : nullptr;
    if (!mode)
      continue;
    // A CRTC that drives two outputs yields two paths with the same source id, each with its own
    // pair of modes.
    for (int o = 0; o < crtc->noutput; ++o) {
      const int output_index = screen.OutputIndex(crtc->outputs[o]);
      if (output_index < 0)
        continue;
      DisplayMode target_mode;
      target_mode.type = kDisplayModeTarget;
      target_mode.adapter = kScreenAdapter;
      target_mode.id = static_cast<uint32_t>(output_index);
      target_mode.active_cx = mode->width;
      target_mode.active_cy = mode->height;
      DisplayMode source_mode;
      source_mode.type = kDisplayModeSource;
      source_mode.adapter = kScreenAdapter;
      source_mode.id = static_cast<uint32_t>(c);
      // The size comes from the mode and not from the CRTC, whose size is already rotated. A
      // 1920x1080 mode turned by 90 degrees stays 1920x1080 here, which is what Apply needs to
      // find the mode again.
      source_mode.width = mode->width;
      source_mode.height = mode->height;
      source_mode.pixel_format = pixel_format;
      source_mode.x = crtc->x;
      source_mode.y = crtc->y;

      DisplayPath path;
      path.flags = kDisplayPathActive;
      // Has to match the order of the pushes below, target mode first: with two modes already
      // stored, the target gets index 2 and the source index 3.
      path.source = {kScreenAdapter, static_cast<uint32_t>(c),
                     static_cast<uint32_t>(modes.size() + 1), kDisplaySourceInUse};
      path.target = {kScreenAdapter, static_cast<uint32_t>(output_index),
                     static_cast<uint32_t>(modes.size()), RotationCode(crtc->rotation),
                     target_flags(output_index)};
      modes.push_back(target_mode);
      modes.push_back(source_mode);
      paths.push_back(path);
    }
  }
  if (scope != DisplayQueryScope::kAllPaths)
    return;
  // Offers only the CRTCs an output can be driven by, not every combination. Two outputs that both
  // accept either of two CRTCs, with one path active, add three inactive paths.
  for (int o = 0; o < screen.output_count(); ++o) {
    XRROutputInfo* output = screen.Output(o);
    for (int k = 0; output && k < output->ncrtc; ++k) {
      const int c = screen.CrtcIndex(output->crtcs[k]);
      // The pair that is already active was listed above; offering it again would describe it as
      // both active and inactive.
      if (c < 0 || (output->crtc == output->crtcs[k] && screen.CrtcActive(c)))
        continue;
      DisplayPath path;
      path.source = {kScreenAdapter, static_cast<uint32_t>(c), kDisplayModeIndexInvalid,
                     screen.CrtcActive(c) ? kDisplaySourceInUse : 0u};
      path.target = {kScreenAdapter, static_cast<uint32_t>(o), kDisplayModeIndexInvalid,
                     kDisplayRotationIdentity, target_flags(o)};
      paths.push_back(path);
    }
  }
}

long XRandRDisplayConfig::GetBufferSizes(DisplayQueryScope scope, uint32_t& path_count,
                                         uint32_t& mode_count) {
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  Build(scope, paths, modes);
  path_count = static_cast<uint32_t>(paths.size());
  mode_count = static_cast<uint32_t>(modes.size());
  return 0;
}

// The screen is read again here, so it may have grown since GetBufferSizes. The caller then gets
// kDisplayErrorInsufficientBuffer and has to ask for the sizes once more.
long XRandRDisplayConfig::Query(DisplayQueryScope scope, uint32_t& path_count, DisplayPath* paths,
                                uint32_t& mode_count, DisplayMode* modes) {
  std::vector<DisplayPath> built_paths;
  std::vector<DisplayMode> built_modes;
  Build(scope, built_paths, built_modes);
  return CopyDisplayTopology(built_paths, built_modes, path_count, paths, mode_count, modes);
}

long XRandRDisplayConfig::Apply(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
                                const DisplayMode* modes, uint32_t flags) {
  // Extending is what the positions already say; there is no topology to store.
  if (path_count == 0)
    return (flags & kDisplayTopologyExtend) ? 0 : kDisplayErrorInvalidParameter;
  ScreenResources screen(display_, DefaultRootWindow(display_));
  if (!screen.ok())
    return kGeneralFailure;

  struct CrtcSetting {
    RRMode mode = None;
    int x = 0;
    int y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
  };
  // Keyed by CRTC, because X configures a CRTC with all its outputs in one request; paths that
  // share a source collect their outputs in one entry.
  std::map<int, CrtcSetting> wanted;
  int screen_width = 0, screen_height = 0;
  for (uint32_t i = 0; i < path_count; ++i) {
    const DisplayPath& path = paths[i];
    if (!(path.flags & kDisplayPathActive))
      continue;
    const int c = static_cast<int>(path.source.id);
    const int o = static_cast<int>(path.target.id);
    if (path.source.mode_index >= mode_count || path.target.mode_index >= mode_count ||
        c >= screen.crtc_count() || o >= screen.output_count()) {
      return kDisplayErrorInvalidParameter;
    }
    XRROutputInfo* output = screen.Output(o);
    if (!output)
      return kDisplayErrorInvalidParameter;
    // An output without a monitor is accepted only after SetTargetPersistence has marked it, so
    // persistence has to be turned on before such a target is applied.
    const bool offered =
        output->connection == RR_Connected || available_outputs_.count(static_cast<uint32_t>(o));
    // An output can be driven only by the CRTCs in its own list, so a pair made up of two valid
    // ids may still be refused.
    const RRCrtc crtc_id = screen.crtc_id(c);
    if (!offered || std::find(output->crtcs, output->crtcs + output->ncrtc, crtc_id) ==
                        output->crtcs + output->ncrtc) {
      return kDisplayErrorInvalidParameter;
    }
    const DisplayMode& source = modes[path.source.mode_index];
    const RRMode mode = FindOutputMode(screen, output, source.width, source.height);
    if (mode == None)
      return kDisplayErrorInvalidParameter;
    CrtcSetting& setting = wanted[c];
    setting.mode = mode;
    setting.x = source.x;
    setting.y = source.y;
    setting.rotation = XRotation(path.target.rotation);
    setting.outputs.push_back(screen.output_id(o));
    // A quarter turn swaps the sides on the desktop. A 1920x1080 mode at x = 1920, y = 0 turned by
    // 90 degrees reaches to 1920 + 1080 = 3000 across and 1920 down.
    const bool quarter_turn = setting.rotation == RR_Rotate_90 || setting.rotation == RR_Rotate_270;
    screen_width = std::max(
        screen_width, source.x + static_cast<int>(quarter_turn ? source.height : source.width));
    screen_height = std::max(
        screen_height, source.y + static_cast<int>(quarter_turn ? source.width : source.height));
  }
  int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  XRRGetScreenSizeRange(display_, DefaultRootWindow(display_), &min_width, &min_height, &max_width,
                        &max_height);
  // A configuration without an active path is refused as well, so this call cannot switch off the
  // entire screen.
  if (wanted.empty() || screen_width > max_width || screen_height > max_height)
    return kDisplayErrorInvalidParameter;
  // Validation ends here; up to this point nothing has been changed on the server.
  if (!(flags & kDisplayApply))
    return 0;

  const int screen_number = DefaultScreen(display_);
  // A refused change is reported instead of ending the program.
  X11ErrorTrap trap(display_);
  // Other clients' requests wait until the server is released, so they do not act on a
  // half-changed layout. Code between here and XUngrabServer must not return early.
  XGrabServer(display_);
  // CRTCs that go off, or that would not fit a smaller screen, are turned off first.
  for (int c = 0; c < screen.crtc_count(); ++c) {
    // The server refuses a screen size that cuts off an active CRTC. Shrinking from 3840x1080 to
    // 1920x1080 therefore turns off every active CRTC, including those that are set up again
    // below; when the screen only grows, wanted ones stay lit.
    if (screen.CrtcActive(c) &&
        (!wanted.count(c) || screen_width < DisplayWidth(display_, screen_number) ||
         screen_height < DisplayHeight(display_, screen_number))) {
      XRRSetCrtcConfig(display_, screen.get(), screen.crtc_id(c), CurrentTime, 0, 0, None,
                       RR_Rotate_0, nullptr, 0);
    }
  }
  // Must come after the CRTCs are turned off and before the new ones are set, because a CRTC
  // reaching beyond the screen is refused.
  if (screen_width != DisplayWidth(display_, screen_number) ||
      screen_height != DisplayHeight(display_, screen_number)) {
    // The physical size grows with the pixel size so that the dots per inch reported to programs
    // stay the same: 1920 pixels on 480 mm give 0.25 mm per pixel, hence 960 mm for 3840 pixels.
    const double mm_per_pixel_x = static_cast<double>(DisplayWidthMM(display_, screen_number)) /
                                  DisplayWidth(display_, screen_number);
    const double mm_per_pixel_y = static_cast<double>(DisplayHeightMM(display_, screen_number)) /
                                  DisplayHeight(display_, screen_number);
    XRRSetScreenSize(display_, DefaultRootWindow(display_), screen_width, screen_height,
                     static_cast<int>(screen_width * mm_per_pixel_x),
                     static_cast<int>(screen_height * mm_per_pixel_y));
  }
  long result = 0;
  // A CRTC that fails does not stop the loop; the others are still set, and the call as a whole
  // reports failure.
  for (auto& [c, setting] : wanted) {
    if (XRRSetCrtcConfig(display_, screen.get(), screen.crtc_id(c), CurrentTime, setting.x,
                         setting.y, setting.mode, setting.rotation, setting.outputs.data(),
                         static_cast<int>(setting.outputs.size())) != RRSetConfigSuccess) {
      result = kGeneralFailure;
    }
  }
  XUngrabServer(display_);
  // A request without a status of its own, such as XRRSetScreenSize, can fail only through an X
  // error, so success of the CRTC calls alone is not enough.
  if (trap.TakeFailure())
    result = kGeneralFailure;
  return result;
}

// Nothing is sent to the server: the mark lives in this object and is gone with it. It affects the
// flags Build reports and what Apply accepts; clearing it does not turn off an output that is
// showing a picture.
long XRandRDisplayConfig::SetTargetPersistence(DisplayAdapterId adapter, uint32_t target_id,
                                               bool on) {
  ScreenResources screen(display_, DefaultRootWindow(display_));
  // The order matters: output_count() reads the resources and may be called only once ok() has
  // held.
  if (!(adapter == kScreenAdapter) || !screen.ok() ||
      target_id >= static_cast<uint32_t>(screen.output_count())) {
    return kDisplayErrorInvalidParameter;
  }
  if (on)
    available_outputs_.insert(target_id);
  else
    available_outputs_.erase(target_id);
  return 0;
}

long XRandRDisplayConfig::GetSourceName(DisplayAdapterId adapter, uint32_t source_id,
                                        std::string& name) {
  ScreenResources screen(display_, DefaultRootWindow(display_));
  if (!(adapter == kScreenAdapter) || !screen.ok() ||
      source_id >= static_cast<uint32_t>(screen.crtc_count())) {
    return kDisplayErrorInvalidParameter;
  }
  // Must stay the same as the names built in EnumDisplayDevices, as this is how a source is
  // matched to a device. Source 0 is DISPLAY1, and a CRTC that is off has a name too.
  name = "DISPLAY" + std::to_string(source_id + 1);
  return 0;
}

bool XRandRDisplayConfig::EnumDisplayDevices(std::vector<DisplayDevice>& devices) {
  devices.clear();
  ScreenResources screen(display_, DefaultRootWindow(display_));
  if (!screen.ok())
    return false;
  // May be None when no primary output is set; it then matches no CRTC and the fallback below
  // decides.
  const RROutput primary_output = XRRGetOutputPrimary(display_, DefaultRootWindow(display_));
  int primary = -1;
  for (int c = 0; c < screen.crtc_count(); ++c) {
    XRRCrtcInfo* crtc = screen.Crtc(c);
    if (crtc && crtc->mode != None &&
        std::find(crtc->outputs, crtc->outputs + crtc->noutput, primary_output) !=
            crtc->outputs + crtc->noutput) {
      primary = c;
    }
  }
  // The first active CRTC stands in when the primary output is unset or not shown. With no active
  // CRTC, no device is flagged primary.
  for (int c = 0; primary < 0 && c < screen.crtc_count(); ++c) {
    if (screen.CrtcActive(c))
      primary = c;
  }
  // CRTCs that are off are listed too, so a device's 1-based position in the list is always its
  // source id plus one.
  for (int c = 0; c < screen.crtc_count(); ++c) {
    uint32_t flags = screen.CrtcActive(c) ? kDisplayDeviceAttachedToDesktop : 0u;
    if (c == primary)
      flags |= kDisplayDevicePrimary;
    devices.push_back({"DISPLAY" + std::to_string(c + 1), flags});
  }
  return true;
}

}  // namespace velmora::platform
