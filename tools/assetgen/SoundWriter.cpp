/*
 * Encodes float samples to Ogg Vorbis or WAVE in memory, then passes the finished bytes to
 * writeFile. The callbacks let libsndfile treat a growing byte vector as a file, for writing and,
 * in the Ogg path, for reading back. An Ogg file goes round an encode, decode and measure loop
 * until its peak fits, and only then has its page serials replaced, since each encoding makes a
 * new stream. A failed step returns false before anything is handed to writeFile.
 */
#include "tools/assetgen/SoundWriter.h"

#include "tools/assetgen/FileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// An in-memory file for libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // Shared by reads and writes, as in an ordinary file, so whoever switches from writing to
    // reading must rewind it.
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : sf_count_t(f->bytes.size());
    // A target before the start is refused and leaves the position alone; one past the end is
    // accepted, and a later write there grows the vector, filling the gap with zeros.
    if (base + offset < 0)
        return -1;
    f->position = base + offset;
    return f->position;
}
sf_count_t memoryRead(void* data, sf_count_t count, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    sf_count_t available = sf_count_t(f->bytes.size()) - f->position;
    if (count > available)
        count = available < 0 ? 0 : available;
    std::memcpy(data, f->bytes.data() + f->position, size_t(count));
    f->position += count;
    return count;
}
sf_count_t memoryWrite(const void* data, sf_count_t count, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    // Overwrites what lies under the position and grows the vector only for the part past its end,
    // so an encoder can seek back and patch a header without losing what follows.
    size_t end = size_t(f->position + count);
    if (end > f->bytes.size())
        f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->position, data, size_t(count));
    f->position += count;
    return count;
}
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

bool encode(MemoryFile& file, const std::vector<float>& samples, int channels, int format) {
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) {
        std::fprintf(stderr, "assetgen: libsndfile: %s\n", sf_strerror(nullptr));
        return false;
    }
    // No PEAK chunk: it carries the time of writing.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double quality = 0.6; // 0..1; about 128 kbit/s for stereo
        sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    // A frame is one sample per channel, so a trailing incomplete frame is dropped: 5 stereo
    // samples give 2 frames.
    sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    bool ok = sf_writef_float(sf, samples.data(), frames) == frames;
    // Closing writes out what the encoder still holds, so its result counts too. It stands before
    // && ok so that the handle is closed even after a short write.
    ok = sf_close(sf) == 0 && ok;
    return ok;
}

uint32_t oggCrc(const unsigned char* data, size_t size) {
    // CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0: the Ogg page checksum.
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        // Each entry is the checksum of a single byte, computed bit by bit. For i = 1, seven
        // shifts bring the bit to the top and the eighth replaces it with the polynomial, so
        // table[1] is 0x04C11DB7.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
        ready = true;
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// Stores the lowest byte first, as Ogg does, whatever the machine's own byte order: 0x01020304
// becomes 04 03 02 01.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// Walks from page to page, checking each length before reading what depends on it. Pages are
// changed as they are reached, so a false result can leave the earlier ones rewritten. Empty input
// returns true.
bool setOggSerial(std::vector<unsigned char>& bytes, unsigned serial) {
    size_t at = 0;
    while (at < bytes.size()) {
        // Page header: "OggS", version, flags, granule (8), serial (4) at 14, sequence (4),
        // checksum (4) at 22, segment count at 26, then the segment table.
        if (bytes.size() - at < 27 || std::memcmp(&bytes[at], "OggS", 4) != 0)
            return false;
        size_t segments = bytes[at + 26];
        if (bytes.size() - at < 27 + segments)
            return false;
        // The page body is as long as the sum of its segment table: entries 255 and 10 make a
        // 265-byte body and a page of 27 + 2 + 265 = 294 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        size_t pageSize = 27 + segments + body;
        if (bytes.size() - at < pageSize)
            return false;
        put32(&bytes[at + 14], serial);
        // The checksum covers the whole page, including its own field, which must count as zero;
        // hence serial first, then zero, then the sum.
        put32(&bytes[at + 22], 0);
        put32(&bytes[at + 22], oggCrc(&bytes[at], pageSize));
        at += pageSize;
    }
    return true;
}

// Peak of the decoded file, or a negative number when it cannot be decoded.
float decodedPeak(MemoryFile& file) {
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    file.position = 0;
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf)
        return -1;
    // The channel count is known only once the file is open. Reads are counted in frames, so 4096
    // of them need that many floats per channel.
    std::vector<float> buffer(4096 * size_t(info.channels));
    float top = 0;
    sf_count_t got;
    while ((got = sf_readf_float(sf, buffer.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < got * info.channels; ++i)
            top = std::max(top, std::fabs(buffer[size_t(i)]));
    sf_close(sf);
    return top;
}

bool writeOgg(const std::string& path, const std::vector<float>& samples, int channels, float peakLimit) {
    MemoryFile file;
    // The caller's samples stay untouched; the gains of successive attempts accumulate in this
    // copy.
    std::vector<float> scaled = samples;
    for (int attempt = 0;; ++attempt) {
        file = MemoryFile{};
        if (!encode(file, scaled, channels, SF_FORMAT_OGG | SF_FORMAT_VORBIS))
            return false;
        float top = decodedPeak(file);
        if (top < 0)
            return false;
        // Attempts count from 0, so at most nine encodings are made and the ninth is kept whatever
        // its peak.
        if (top <= peakLimit || attempt == 8)
            break;
        // The extra 1 % leaves room for the next encoding to overshoot differently. With a limit
        // of 0.5 and a decoded peak of 0.55 the gain is 0.9.
        float gain = peakLimit / top * 0.99f;
        for (float& v : scaled)
            v *= gain;
    }
    if (!setOggSerial(file.bytes, 0x43454E44u)) { // "CEND"
        std::fprintf(stderr, "assetgen: unexpected Ogg stream for %s\n", path.c_str());
        return false;
    }
    return writeFile(path, file.bytes);
}

bool writeWav(const std::string& path, const std::vector<float>& samples, int channels) {
    MemoryFile file;
    return encode(file, samples, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16) && writeFile(path, file.bytes);
}
