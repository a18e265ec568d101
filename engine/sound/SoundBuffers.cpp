/*
 * Lends OpenAL buffers to voices from a fixed table of counted slots. acquire reuses a matching
 * slot, or fills an empty or idle one; a buffer that gets no slot is not recorded. release relies
 * on that: a buffer found in the table is only counted down, any other is deleted. Each successful
 * acquire therefore needs exactly one release.
 */
#include "engine/sound/SoundBuffers.h"

#include <AL/al.h>

#include <cstdio>

namespace {

// A new buffer with the source's samples, or 0 (with the reason on standard error).
unsigned int upload(const SoundSource& source) {
    ALuint buffer = 0;
    // Drops any earlier error, so the check below sees only alGenBuffers.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    ALenum format = source.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, source.samples.data(), ALsizei(source.samples.size() * sizeof(int16_t)),
                 source.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        fprintf(stderr, "SOUND: cannot upload %zu samples\n", source.samples.size());
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

} // namespace

SoundBuffers::Slot* SoundBuffers::find(const SoundSource& source) {
    for (Slot& slot : slots) {
        // Compares address and count, not contents: samples edited in place still match the old
        // upload.
        if (slot.loadId == source.loadId && slot.samples == source.samples.data() &&
            slot.sampleCount == source.samples.size())
            return &slot;
    }
    return nullptr;
}

// An empty slot, or the first one no voice plays, emptied; null when every slot is playing.
SoundBuffers::Slot* SoundBuffers::freeSlot() {
    for (Slot& slot : slots) {
        if (slot.loadId == 0)
            return &slot;
    }
    // Evicts only when no slot is empty, so idle sounds stay uploaded as long as possible.
    for (Slot& slot : slots) {
        if (slot.voices == 0) {
            alDeleteBuffers(1, &slot.buffer);
            slot = Slot();
            return &slot;
        }
    }
    return nullptr;
}

unsigned int SoundBuffers::acquire(const SoundSource& source) {
    if (source.loadId == 0)
        return upload(source);
    Slot* slot = find(source);
    if (!slot) {
        slot = freeSlot();
        if (!slot)
            return upload(source);
        // If this fails, the slot stays empty for a later sound.
        unsigned int buffer = upload(source);
        if (buffer == 0)
            return 0;
        *slot = {source.loadId, source.samples.data(), source.samples.size(), buffer, 0};
    }
    // Two overlapping plays upload once and count to 2; two releases return it to 0.
    slot->voices++;
    return slot->buffer;
}

void SoundBuffers::release(unsigned int buffer) {
    for (Slot& slot : slots) {
        if (slot.loadId != 0 && slot.buffer == buffer) {
            slot.voices--;
            return;
        }
    }
    alDeleteBuffers(1, &buffer);
}

void SoundBuffers::clear() {
    for (Slot& slot : slots) {
        if (slot.loadId != 0)
            alDeleteBuffers(1, &slot.buffer);
        slot = Slot();
    }
}
