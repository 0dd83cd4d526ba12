#pragma once

#include <gsf/gsf-output.h>

#include <memory>

class QIODevice;

// Owns a GObject: drops the reference when it goes.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectUnref>;

// A GsfOutput that writes to a QIODevice, so that a compound file goes to the device as it is
// put together instead of being held whole in memory first. The device must be open and able to
// seek (the compound file's writer seeks back to write its header last); closing the output
// leaves it open, as it is the caller's.
GsfPtr<GsfOutput> deviceOutput(QIODevice& device);

// Whether the device refused a write or a seek of `output`, a deviceOutput(). The compound
// file's writer does not look at every answer of its output, so the refusals are noted here.
bool deviceOutputFailed(GsfOutput* output);
