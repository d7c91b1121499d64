// Uses every declaration of ../include the way the adapters do, so the
// declarations are shown to fit together and each mutation of the self-test
// has one known place to break.
#import <Foundation/Foundation.h>

#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <DiskArbitration/DiskArbitration.h>
#include <pthread.h>

#include <string>

namespace fixture {

std::string DeviceOf(NSURL* volume) {
  std::string device;
  DASessionRef session = DASessionCreate(kCFAllocatorDefault);
  if (session == nullptr) return device;
  DADiskRef disk = DADiskCreateFromVolumePath(kCFAllocatorDefault, session, (CFURLRef)volume);
  if (disk != nullptr) {
    CFDictionaryRef description = DADiskCopyDescription(disk);
    if (description != nullptr) {
      NSDictionary* entries = (NSDictionary*)description;
      CFStringRef key = (CFStringRef) @"DADeviceProtocol";
      if (CFDictionaryContainsKey(description, key) && entries[@"DADeviceProtocol"] != nil) {
        CFStringRef protocol = (CFStringRef)CFDictionaryGetValue(description, key);
        if (CFStringCompare(protocol, (CFStringRef) @"USB", 0) == kCFCompareEqualTo)
          device = "usb:";
      }
      CFRelease(description);
    }
    const char* name = DADiskGetBSDName(disk);
    if (name != nullptr) device += name;
    CFRelease(disk);
  }
  CFRelease(session);
  return device;
}

size_t VisibleVolumes() {
  @autoreleasepool {
    NSFileManager* manager = [NSFileManager defaultManager];
    NSArray<NSURLResourceKey>* keys = @[ NSURLVolumeNameKey, NSURLVolumeIsRemovableKey ];
    NSArray<NSURL*>* volumes = [manager
        mountedVolumeURLsIncludingResourceValuesForKeys:keys
                                                options:NSVolumeEnumerationSkipHiddenVolumes];
    size_t counted = 0;
    for (NSURL* volume in volumes) {
      if ([[volume absoluteString] isEqual:@"file:///"]) continue;
      NSError* error = nil;
      NSDictionary<NSFileAttributeKey, id>* attributes =
          [manager attributesOfFileSystemForPath:[volume path] error:&error];
      if (error != nil) continue;
      if ([[attributes objectForKey:NSFileSystemFreeSize] doubleValue] == 0) continue;
      id readOnly = nil;
      BOOL read = [volume getResourceValue:&readOnly forKey:NSURLVolumeIsReadOnlyKey error:nil];
      NSString* text = [@"Could not obtain isReadOnly. Return value: "
          stringByAppendingString:read ? @"YES" : @"NO"];
      if ([readOnly boolValue] && [readOnly isEqual:@YES] && [text UTF8String] != nullptr)
        ++counted;
      (void)[[error localizedDescription] UTF8String];
    }
    return counted;
  }
}

bool SelectFirstKeyboardSource() {
  if (pthread_main_np() == 0) return false;
  CFArrayRef sources = TISCreateInputSourceList(nullptr, false);
  if (sources == nullptr) return false;
  TISInputSourceRef current = TISCopyCurrentKeyboardInputSource();
  bool selected = false;
  for (CFIndex i = 0; i < CFArrayGetCount(sources) && !selected; ++i) {
    TISInputSourceRef source = (TISInputSourceRef)CFArrayGetValueAtIndex(sources, i);
    if (TISGetInputSourceProperty(source, kTISPropertyInputSourceCategory) !=
        (void*)kTISCategoryKeyboardInputSource) {
      continue;
    }
    CFBooleanRef capable =
        (CFBooleanRef)TISGetInputSourceProperty(source, kTISPropertyInputSourceIsSelectCapable);
    CFBooleanRef enabled =
        (CFBooleanRef)TISGetInputSourceProperty(source, kTISPropertyInputSourceIsEnabled);
    NSString* name = (NSString*)TISGetInputSourceProperty(source, kTISPropertyLocalizedName);
    if (CFBooleanGetValue(capable) && CFBooleanGetValue(enabled) && [name UTF8String] != nullptr &&
        source != current) {
      OSStatus status = TISSelectInputSource(source);
      selected = status == 0;
    }
  }
  if (current != nullptr) CFRelease(current);
  CFRelease(sources);
  return selected;
}

bool EveryWindowNamed() {
  @autoreleasepool {
    const NSOperatingSystemVersion catalina = {10, 15, 0};
    if (![[NSProcessInfo processInfo] isOperatingSystemAtLeastVersion:catalina]) return true;
    CFArrayRef windows =
        CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    if (windows == nullptr) return false;
    bool named = true;
    for (CFIndex i = 0; i < CFArrayGetCount(windows); ++i) {
      NSDictionary* window = (__bridge NSDictionary*)CFArrayGetValueAtIndex(windows, i);
      if (window[(__bridge NSString*)kCGWindowName] == nil) named = false;
    }
    CFRelease(windows);
    return named;
  }
}

void CountChange(CFNotificationCenterRef, void* observer, CFNotificationName, const void*,
                 CFDictionaryRef) {
  ++*static_cast<int*>(observer);
}

void StopLoop(void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }

// Runs this thread's loop until a keyboard source change has been counted.
int CountKeyboardSourceChanges() {
  int changes = 0;
  CFRunLoopSourceContext context = {};
  context.info = &changes;
  context.perform = StopLoop;
  CFRunLoopSourceRef stop = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
  if (stop == nullptr) return 0;
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  CFRunLoopAddSource(loop, stop, kCFRunLoopDefaultMode);
  CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
  CFNotificationCenterAddObserver(center, &changes, CountChange,
                                  kTISNotifySelectedKeyboardInputSourceChanged, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterAddObserver(center, &changes, CountChange,
                                  kTISNotifyEnabledKeyboardInputSourcesChanged, nullptr,
                                  CFNotificationSuspensionBehaviorCoalesce);
  CFRunLoopSourceSignal(stop);
  CFRunLoopWakeUp(loop);
  CFRunLoopRun();
  CFNotificationCenterRemoveEveryObserver(center, &changes);
  CFRelease(stop);
  return changes;
}

}  // namespace fixture
