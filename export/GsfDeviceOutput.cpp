/*
 * Registers a GObject subclass of GsfOutput whose write, seek and close go to a QIODevice.
 * deviceOutput() sets the device on a new instance, and deviceOutputFailed() reports a flag that
 * every refused write or seek sets.
 */
#include "GsfDeviceOutput.h"

#include <QIODevice>

namespace {

// The GsfOutput must stay the first member, so that a GsfOutput pointer can be cast to the whole
// struct.
struct DeviceOutput {
    GsfOutput output;
    QIODevice* device;
    bool failed;
};
struct DeviceOutputClass {
    GsfOutputClass output_class;
};

// Defines device_output_get_type, and needs the functions named device_output_class_init and
// device_output_init.
G_DEFINE_TYPE(DeviceOutput, device_output, GSF_OUTPUT_TYPE)

DeviceOutput& deviceOutputOf(GsfOutput* output)
{
    return *reinterpret_cast<DeviceOutput*>(output);
}

gboolean noteFailure(GsfOutput* output, bool done)
{
    // Once set, the flag stays set even if later calls succeed.
    deviceOutputOf(output).failed = deviceOutputOf(output).failed || !done;
    return done;
}

gboolean deviceWrite(GsfOutput* output, size_t bytes, const guint8* data)
{
    QIODevice& device = *deviceOutputOf(output).device;
    // A short write counts as a refusal, just like an error.
    return noteFailure(output, device.write(reinterpret_cast<const char*>(data), qint64(bytes)) == qint64(bytes));
}

// gsf_output_seek has checked the position and sets the output's offset after this succeeds.
gboolean deviceSeek(GsfOutput* output, gsf_off_t offset, GSeekType whence)
{
    // The device position is absolute: from the start, the current offset or the output's size.
    const gsf_off_t base = whence == G_SEEK_SET ? 0 : whence == G_SEEK_CUR ? output->cur_offset : output->cur_size;
    return noteFailure(output, deviceOutputOf(output).device->seek(qint64(base + offset)));
}

// The device stays open: it is the caller's.
gboolean deviceClose(GsfOutput*)
{
    return TRUE;
}

void device_output_class_init(DeviceOutputClass* type)
{
    type->output_class.Write = deviceWrite;
    type->output_class.Seek = deviceSeek;
    type->output_class.Close = deviceClose;
}

void device_output_init(DeviceOutput* output)
{
    output->device = nullptr;
    output->failed = false;
}

} // namespace

GsfPtr<GsfOutput> deviceOutput(QIODevice& device)
{
    auto* output = static_cast<DeviceOutput*>(g_object_new(device_output_get_type(), nullptr));
    output->device = &device;
    // The unique pointer takes over the reference that g_object_new returned.
    return GsfPtr<GsfOutput>(&output->output);
}

bool deviceOutputFailed(GsfOutput* output)
{
    return deviceOutputOf(output).failed;
}
