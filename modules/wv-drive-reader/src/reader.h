// The enumeration pass, written once over the platform interface
// (platform.h): which volumes are reported, and how each record is filled.
#ifndef MODULES_WV_DRIVE_READER_SRC_READER_H_
#define MODULES_WV_DRIVE_READER_SRC_READER_H_

#include <functional>
#include <memory>
#include <string>

#include "drive_record.h"

namespace reader {

// One enumeration pass on the calling thread: each record, complete or an
// error record, handed to report in the system's order of the volumes.
using RecordSink = std::function<void(std::unique_ptr<driveInfo>)>;
void EnumerateVolumes(const RecordSink& report);

// The one record a pass gives when its thread cannot be started.
std::unique_ptr<driveInfo> StartFailureRecord(const std::string& reason);

// Worker thread: one enumeration pass, its records appended to the delivery,
// then one signal.
void FindDrives();
void PushErroredDriveInfo(std::unique_ptr<driveInfo> record, std::string message);

// Runs FindDrives on a thread of its own. Where none can be started, the
// delivery gets one error record that says why, delivered like a pass's.
void StartPass();

}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_READER_H_
