// The module frame every native module of the client is built on.
#ifndef WV_FRAME_H_
#define WV_FRAME_H_

#include "wv/arguments.h"
#include "wv/callback.h"
#include "wv/convert.h"
#include "wv/methods.h"
#include "wv/pinned.h"
#include "wv/records.h"
#include "wv/scripted.h"

#endif  // WV_FRAME_H_
