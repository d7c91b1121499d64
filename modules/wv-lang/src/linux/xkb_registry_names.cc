#include "src/linux/xkb_registry_names.h"

#include <wv/immortal.h>
#include <wv/posix/library.h>

#include "src/linux/xkbregistry_wire.h"

namespace lang::xkb {
namespace {

struct XkbRegistryLibrary {
  rxkb::ContextNewFunction contextNew;
  rxkb::ContextUnrefFunction contextUnref;
  rxkb::ContextSetLogFnFunction contextSetLogFn;
  rxkb::ContextIncludePathAppendFunction includePathAppend;
  rxkb::ContextIncludePathAppendDefaultFunction includePathAppendDefault;
  rxkb::ContextParseDefaultRulesetFunction parseDefaultRuleset;
  rxkb::LayoutFirstFunction layoutFirst;
  rxkb::LayoutNextFunction layoutNext;
  rxkb::LayoutGetNameFunction layoutGetName;
  rxkb::LayoutGetVariantFunction layoutGetVariant;
  rxkb::LayoutGetDescriptionFunction layoutGetDescription;
};

// Looked up once and never closed, as the module's other libraries.
const wv::RuntimeLibrary<XkbRegistryLibrary>& Registry() {
  static const wv::Immortal<wv::RuntimeLibrary<XkbRegistryLibrary>> registry(
      "libxkbregistry.so.0", [](wv::DynamicLibrary& library, XkbRegistryLibrary& l) {
        library.Find("rxkb_context_new", &l.contextNew);
        library.Find("rxkb_context_unref", &l.contextUnref);
        library.Find("rxkb_context_set_log_fn", &l.contextSetLogFn);
        library.Find("rxkb_context_include_path_append", &l.includePathAppend);
        library.Find("rxkb_context_include_path_append_default", &l.includePathAppendDefault);
        library.Find("rxkb_context_parse_default_ruleset", &l.parseDefaultRuleset);
        library.Find("rxkb_layout_first", &l.layoutFirst);
        library.Find("rxkb_layout_next", &l.layoutNext);
        library.Find("rxkb_layout_get_name", &l.layoutGetName);
        library.Find("rxkb_layout_get_variant", &l.layoutGetVariant);
        library.Find("rxkb_layout_get_description", &l.layoutGetDescription);
      });
  return *registry;
}

// The library's complaints about the files it reads would go to stderr.
void Silent(rxkb::Context*, rxkb::LogLevel, const char*, va_list) {}

class Context {
 public:
  Context(const XkbRegistryLibrary& library, rxkb::ContextFlags flags)
      : library_(library), context_(library.contextNew(flags)) {
    if (context_ != nullptr) library_.contextSetLogFn(context_, Silent);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    if (context_ != nullptr) library_.contextUnref(context_);
  }

  rxkb::Context* get() const { return context_; }

 private:
  const XkbRegistryLibrary& library_;
  rxkb::Context* const context_;
};

}  // namespace

std::optional<LayoutNames> ReadLayoutNames(const std::optional<std::string>& root,
                                           std::string* reason) {
  const XkbRegistryLibrary* library = Registry().Get();
  if (library == nullptr) {
    *reason = "cannot name keyboard layouts: " + Registry().Error();
    return std::nullopt;
  }
  // No default folders at first, so that the log function is in place
  // before any file is looked at.
  const Context context(*library,
                        static_cast<rxkb::ContextFlags>(
                            static_cast<unsigned int>(rxkb::ContextFlags::kNoDefaultIncludes) |
                            static_cast<unsigned int>(rxkb::ContextFlags::kLoadExoticRules)));
  if (context.get() == nullptr) {
    *reason = "cannot name keyboard layouts: libxkbregistry made no context";
    return std::nullopt;
  }
  const bool included = root ? library->includePathAppend(context.get(), root->c_str())
                             : library->includePathAppendDefault(context.get());
  if (!included || !library->parseDefaultRuleset(context.get())) {
    *reason = "cannot name keyboard layouts: libxkbregistry could not read the rules of " +
              (root ? *root : std::string("xkeyboard-config"));
    return std::nullopt;
  }
  LayoutNames names;
  for (rxkb::Layout* layout = library->layoutFirst(context.get()); layout != nullptr;
       layout = library->layoutNext(layout)) {
    const char* name = library->layoutGetName(layout);
    const char* variant = library->layoutGetVariant(layout);
    const char* description = library->layoutGetDescription(layout);
    if (name == nullptr || description == nullptr) continue;
    std::string id = name;
    if (variant != nullptr && *variant != '\0') id += std::string("+") + variant;
    // A layout listed twice keeps the description read first.
    names.emplace(std::move(id), description);
  }
  return names;
}

}  // namespace lang::xkb
