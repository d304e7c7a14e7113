#include "desktop/dynamic_media_info_library.h"

#include <dlfcn.h>
#include <locale.h>

#include <mutex>

namespace velmora::desktop {
namespace {

// MediaInfo's info kinds used by the probe: the value of a field, looked up by its name.
constexpr int kInfoName = 0;
constexpr int kInfoText = 1;

// MediaInfo turns a path into the bytes of a file name through the C library's multibyte
// conversion, which follows the locale. Paths are UTF-8 here, so the calls that take a path run
// under a UTF-8 character type on this thread only, whatever the process locale is.
class ScopedUtf8CharacterType {
 public:
  ScopedUtf8CharacterType() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_)
      previous_ = uselocale(utf8_);
  }
  ~ScopedUtf8CharacterType() {
    if (utf8_) {
      uselocale(previous_);
      freelocale(utf8_);
    }
  }
  ScopedUtf8CharacterType(const ScopedUtf8CharacterType&) = delete;
  ScopedUtf8CharacterType& operator=(const ScopedUtf8CharacterType&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(0);
};

template <typename Function>
Function Bind(void* module, const char* name) {
  return module ? reinterpret_cast<Function>(dlsym(module, name)) : nullptr;
}

}  // namespace

DynamicMediaInfoLibrary::DynamicMediaInfoLibrary(const std::string& name_or_path)
    : module_(dlopen(name_or_path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  new_ = Bind<NewFn>(module_, "MediaInfoA_New");
  open_ = Bind<OpenFn>(module_, "MediaInfoA_Open");
  get_ = Bind<GetFn>(module_, "MediaInfoA_Get");
  close_ = Bind<CloseFn>(module_, "MediaInfoA_Close");
  delete_ = Bind<DeleteFn>(module_, "MediaInfoA_Delete");
  option_ = Bind<OptionFn>(module_, "MediaInfoA_Option");
}

DynamicMediaInfoLibrary::~DynamicMediaInfoLibrary() {
  if (module_)
    dlclose(module_);
}

MediaInfoLibrary::Handle DynamicMediaInfoLibrary::New() {
  if (!new_)
    return nullptr;
  Handle handle = new_();
  // Texts in and out of the narrow entry points are UTF-8, not the locale's code page.
  if (handle && option_)
    option_(handle, "CharSet", "UTF-8");
  return handle;
}

size_t DynamicMediaInfoLibrary::Open(Handle handle, const std::string& path) {
  if (!handle || !open_)
    return 0;
  ScopedUtf8CharacterType utf8;
  return open_(handle, path.c_str());
}

std::string DynamicMediaInfoLibrary::Get(Handle handle, MediaStreamKind kind,
                                         const std::string& parameter) {
  if (!handle || !get_)
    return {};
  ScopedUtf8CharacterType utf8;
  const char* text =
      get_(handle, static_cast<int>(kind), 0, parameter.c_str(), kInfoText, kInfoName);
  return text ? std::string(text) : std::string();
}

void DynamicMediaInfoLibrary::Close(Handle handle) {
  if (handle && close_)
    close_(handle);
}

void DynamicMediaInfoLibrary::Delete(Handle handle) {
  if (handle && delete_)
    delete_(handle);
}

std::shared_ptr<MediaInfoLibrary> SharedMediaInfoLibrary() {
  static std::mutex mutex;
  static std::weak_ptr<MediaInfoLibrary> shared;
  std::lock_guard<std::mutex> lock(mutex);
  auto library = shared.lock();
  if (!library) {
    library = std::make_shared<DynamicMediaInfoLibrary>();
    shared = library;
  }
  return library;
}

}  // namespace velmora::desktop
