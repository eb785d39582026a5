#pragma once
// Writes a recording as a 16-bit PCM WAV file with the standard 44-byte header under the app's
// data directory.
#include <filesystem>
#include <string>

namespace pf {
class AudioClip;
}

namespace pet::SaveWav {

// The name as written: ".wav" appended unless it ends so in any letter case.
std::string fileNameFor(const std::string& filename);
// The data directory followed directly by the name ("/Audio/test.wav").
std::filesystem::path pathFor(const std::string& filename);
// True once the whole file is written; false (logged) when it cannot be.
bool Save(const std::string& filename, const pf::AudioClip& clip);
// The same to a path of our own choosing.
bool saveTo(const std::filesystem::path& path, const pf::AudioClip& clip);

}  // namespace pet::SaveWav
