// The drawing layer as a whole: graphics over premultiplied BGRA memory, paths, pens and brushes, text,
// image codecs.
#pragma once

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/brush.h"
#include "platform/gdiplus/codec.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/text.h"
#include "platform/gdiplus/types.h"
