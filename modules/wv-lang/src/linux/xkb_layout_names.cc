#include "src/linux/xkb_layout_names.h"

#include <memory>
#include <mutex>
#include <utility>

#include <wv/immortal.h>
#include <wv/posix/library.h>

#include "src/linux/xkbcommon_wire.h"

namespace lang::desktop {
namespace {

struct Xkbcommon {
  xkbcommon::ContextNewFunction contextNew;
  xkbcommon::ContextUnrefFunction contextUnref;
  xkbcommon::ContextSetLogLevelFunction contextSetLogLevel;
  xkbcommon::KeymapNewFromNamesFunction keymapNewFromNames;
  xkbcommon::KeymapUnrefFunction keymapUnref;
  xkbcommon::KeymapNumLayoutsFunction keymapNumLayouts;
  xkbcommon::KeymapLayoutGetNameFunction keymapLayoutGetName;
};

// Looked up once and never closed.
const wv::RuntimeLibrary<Xkbcommon>& LoadedXkbcommon() {
  static const wv::Immortal<wv::RuntimeLibrary<Xkbcommon>> xkb(
      "libxkbcommon.so.0", [](wv::DynamicLibrary& library, Xkbcommon& l) {
        library.Find("xkb_context_new", &l.contextNew);
        library.Find("xkb_context_unref", &l.contextUnref);
        library.Find("xkb_context_set_log_level", &l.contextSetLogLevel);
        library.Find("xkb_keymap_new_from_names", &l.keymapNewFromNames);
        library.Find("xkb_keymap_unref", &l.keymapUnref);
        library.Find("xkb_keymap_num_layouts", &l.keymapNumLayouts);
        library.Find("xkb_keymap_layout_get_name", &l.keymapLayoutGetName);
      });
  return *xkb;
}

struct LastAnswer {
  std::mutex mutex;
  std::optional<KeymapNames> names;
  std::vector<std::string> layoutNames;
};

wv::Immortal<LastAnswer> lastAnswer;

template <typename Owned>
struct Unref {
  void (*unref)(Owned*);
  void operator()(Owned* owned) const { unref(owned); }
};
template <typename Owned>
using Handle = std::unique_ptr<Owned, Unref<Owned>>;

std::optional<std::vector<std::string>> Compile(const Xkbcommon& xkb, const KeymapNames& names,
                                                std::string* reason) {
  Handle<xkbcommon::Context> context(xkb.contextNew(xkbcommon::ContextFlags::kNoFlags),
                                     {xkb.contextUnref});
  if (context == nullptr) {
    *reason = "libxkbcommon made no context";
    return std::nullopt;
  }
  // The library writes its messages to standard error: an unknown layout
  // is an answer here, not a message. Only its internal failures are left.
  xkb.contextSetLogLevel(context.get(), xkbcommon::LogLevel::kCritical);
  const xkbcommon::RuleNames rules{names.rules.c_str(), names.model.c_str(), names.layout.c_str(),
                                   names.variant.c_str(), names.options.c_str()};
  Handle<xkbcommon::Keymap> keymap(
      xkb.keymapNewFromNames(context.get(), &rules, xkbcommon::KeymapCompileFlags::kNoFlags),
      {xkb.keymapUnref});
  if (keymap == nullptr) {
    *reason = "libxkbcommon makes no keymap of layout \"" + names.layout + "\", variant \"" +
              names.variant + "\"";
    return std::nullopt;
  }
  std::vector<std::string> layoutNames;
  const xkbcommon::LayoutIndex count = xkb.keymapNumLayouts(keymap.get());
  for (xkbcommon::LayoutIndex index = 0; index < count; ++index) {
    const char* name = xkb.keymapLayoutGetName(keymap.get(), index);
    layoutNames.push_back(name != nullptr ? name : "");
  }
  return layoutNames;
}

}  // namespace

std::optional<std::vector<std::string>> LayoutNames(const KeymapNames& names, std::string* reason) {
  const Xkbcommon* xkb = LoadedXkbcommon().Get();
  if (xkb == nullptr) {
    *reason = "library missing: " + LoadedXkbcommon().Error();
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(lastAnswer->mutex);
  if (lastAnswer->names != names) {
    std::optional<std::vector<std::string>> compiled = Compile(*xkb, names, reason);
    if (!compiled) return std::nullopt;
    lastAnswer->names = names;
    lastAnswer->layoutNames = std::move(*compiled);
  }
  return lastAnswer->layoutNames;
}

}  // namespace lang::desktop
