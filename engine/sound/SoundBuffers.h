#pragma once
// The OpenAL buffers behind the engine's voices: one per loaded sound, shared by every voice that
// plays it, so a play costs no upload or copy of the samples. A source is known by its load stamp
// (SoundSource::loadId), never by its address: a source reloaded, or destroyed and another loaded
// in its place, gets a buffer of its own. Samples filled in by hand carry no stamp; such a voice
// gets a private buffer, deleted when the voice ends. A shared buffer stays while a voice plays it,
// even after its source is gone, and is deleted at clear or when its slot is needed for another
// sound. Not locked: the engine calls it under its own lock, with its context current.
#include "engine/sound/SoundSource.h"

#include <cstddef>
#include <cstdint>

class SoundBuffers {
public:
    // The game loads about 20 sounds; a sound beyond the table is still shared while voices play it
    // through a slot freed by eviction, or falls back to a private buffer when every slot is in use.
    static constexpr int capacity = 64;

    struct Slot {
        unsigned int loadId = 0;          // 0: free
        const int16_t* samples = nullptr; // where the samples were at upload: a replaced vector differs
        size_t sampleCount = 0;
        unsigned int buffer = 0; // OpenAL buffer name
        int voices = 0;          // voices playing it now
    };

    Slot slots[capacity];

    // A buffer holding the source's samples for one more voice; 0 when OpenAL refuses the upload.
    unsigned int acquire(const SoundSource& source);
    // The voice that acquired buffer is done with it (its source already detached from it).
    void release(unsigned int buffer);
    // Deletes every buffer; no voice may still be playing one.
    void clear();

private:
    Slot* find(const SoundSource& source);
    Slot* freeSlot();
};
