// One drive record: what a pass finds out about one volume, handed from the
// worker thread to the JavaScript thread.
#ifndef MODULES_WV_DRIVE_READER_SRC_DRIVE_RECORD_H_
#define MODULES_WV_DRIVE_READER_SRC_DRIVE_RECORD_H_

#include <string>

namespace reader {

// Complete, or an error record that keeps the fields filled before the
// failing step.
struct driveInfo {
  std::string path;
  std::string device;
  std::string description;
  double size = 0;
  bool readonly = false;
  bool usb = false;
  bool removable = false;
  bool hasError = false;
  std::string error;
};

}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_DRIVE_RECORD_H_
