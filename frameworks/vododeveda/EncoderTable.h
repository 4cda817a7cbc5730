#pragma once
// Which ffmpeg muxers and encoders stand for the engine's FourCC codes, and
// which of them this machine's FFmpeg really has.

#include <QString>
#include <QStringList>

#include <cstdint>

struct EncoderChoice {
  QString encoder;      // ffmpeg encoder name ("libx264"); "" none available
  bool hardware = false;
  QString device;       // hardware: the render node it encodes on
};

// Container FourCC ('MMP4', 'MOV ', 'MKV ', 'AVI ', 'mpg2', …) → ffmpeg muxer
// name; "" when unknown.
QString MuxerForContainer(uint32_t containerFourCC);
// The encoder for a codec FourCC, preferring a working hardware encoder when
// allowed and the hardware probe has found one (it is never waited for);
// "" when FFmpeg has none.
EncoderChoice VideoEncoderFor(uint32_t videoFourCC, bool hardwareAllowed);
EncoderChoice AudioEncoderFor(uint32_t audioFourCC);
// True when this FFmpeg can encode the code (checkCodec, value lists).
bool HasVideoEncoder(uint32_t videoFourCC);
bool HasAudioEncoder(uint32_t audioFourCC);
// The encoders that write the video code without a device of their own,
// preferred first ("HEVC" -> libx265); empty for an unknown code. Any one of
// them lets the conversion write that code on every machine.
QStringList SoftwareVideoEncodersFor(uint32_t videoFourCC);
// True when the container can carry a stream of that codec (stream copy).
bool ContainerAccepts(uint32_t containerFourCC, uint32_t codecFourCC);
// The VA-API device that really encodes as known now (see
// HardwareEncoderProbe; never waits); "" none or not known yet.
QString WorkingVaapiDevice();
// The hardware encoders the table may choose ("h264_vaapi", …).
QStringList HardwareVideoEncoders();
