// Input sources on macOS: the Text Input Sources service (HIToolbox, through
// Carbon). Thin on purpose: every rule of the listing lives in lang.cc.
#include <Carbon/Carbon.h>
#import <Foundation/Foundation.h>
#include <pthread.h>

#include <utility>

#include <wv/apple.h>

#include "lang.h"

namespace lang {
namespace platform {
namespace {

ObjectToken TokenOf(const void* object) { return reinterpret_cast<ObjectToken>(object); }

}  // namespace

struct SourceList::State {
  // Enabled sources of every category; the installed but disabled ones are
  // left out.
  wv::CFOwned<CFArrayRef> list{TISCreateInputSourceList(nullptr, false)};

  // Borrowed from the list.
  TISInputSourceRef Source(size_t position) const {
    return (TISInputSourceRef)CFArrayGetValueAtIndex(list.get(), static_cast<CFIndex>(position));
  }
};

struct CurrentKeyboardSource::State {
  wv::CFOwned<TISInputSourceRef> source{TISCopyCurrentKeyboardInputSource()};
};

SourceList::SourceList(std::unique_ptr<State> state) : state_(std::move(state)) {}
SourceList::SourceList(SourceList&&) noexcept = default;
SourceList& SourceList::operator=(SourceList&&) noexcept = default;
SourceList::~SourceList() = default;

SourceList SourceList::Fetch() { return SourceList(std::make_unique<State>()); }

size_t SourceList::Count() const {
  CFArrayRef list = state_->list.get();
  return list != nullptr ? static_cast<size_t>(CFArrayGetCount(list)) : 0;
}

ObjectToken SourceList::Category(size_t position) const {
  return TokenOf(
      TISGetInputSourceProperty(state_->Source(position), kTISPropertyInputSourceCategory));
}

std::optional<bool> SourceList::Flag(size_t position, SourceFlag flag) const {
  CFStringRef key = flag == SourceFlag::kSelectCapable ? kTISPropertyInputSourceIsSelectCapable
                                                       : kTISPropertyInputSourceIsEnabled;
  auto value = (CFBooleanRef)TISGetInputSourceProperty(state_->Source(position), key);
  if (value == nullptr) return std::nullopt;
  return CFBooleanGetValue(value) != 0;
}

ObjectToken SourceList::LocalizedName(size_t position) const {
  return TokenOf(TISGetInputSourceProperty(state_->Source(position), kTISPropertyLocalizedName));
}

std::optional<std::string> SourceList::LocalizedNameText(size_t position) const {
  @autoreleasepool {
    auto name =
        (CFStringRef)TISGetInputSourceProperty(state_->Source(position), kTISPropertyLocalizedName);
    if (name == nullptr) return std::nullopt;
    // Copied before the pool drains.
    return wv::CopyUtf8((NSString*)name);
  }
}

void SourceList::Select(size_t position) const { TISSelectInputSource(state_->Source(position)); }

CurrentKeyboardSource::CurrentKeyboardSource(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
CurrentKeyboardSource::CurrentKeyboardSource(CurrentKeyboardSource&&) noexcept = default;
CurrentKeyboardSource& CurrentKeyboardSource::operator=(CurrentKeyboardSource&&) noexcept = default;
CurrentKeyboardSource::~CurrentKeyboardSource() = default;

// The service answers for the current source on its own; the list is not
// needed here.
CurrentKeyboardSource CurrentKeyboardSource::Fetch(const SourceList&) {
  return CurrentKeyboardSource(std::make_unique<State>());
}

ObjectToken CurrentKeyboardSource::LocalizedName() const {
  TISInputSourceRef source = state_->source.get();
  if (source == nullptr) return kNoObject;
  return TokenOf(TISGetInputSourceProperty(source, kTISPropertyLocalizedName));
}

ObjectToken KeyboardCategory() { return TokenOf(kTISCategoryKeyboardInputSource); }

// Text Input Sources is not thread safe and must be called on the main
// thread (Apple's TextInputSources.h); recent macOS versions trap a call from
// another one, such as a worker's.
bool ServiceUsableOnThisThread() { return pthread_main_np() != 0; }

}  // namespace platform
}  // namespace lang
