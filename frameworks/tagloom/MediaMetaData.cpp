/*
 * clone() copies through the concrete class, so copying by a base pointer keeps every field.
 */
#include "MediaMetaData.h"

MediaMetaData::~MediaMetaData() = default;

std::shared_ptr<MediaMetaData> VideoMediaMetaData::clone() const { return std::make_shared<VideoMediaMetaData>(*this); }

std::shared_ptr<MediaMetaData> AudioMediaMetaData::clone() const { return std::make_shared<AudioMediaMetaData>(*this); }
