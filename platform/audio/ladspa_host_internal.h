#pragma once
// A small LADSPA host for the voice chains: finds a plugin by file and label on a search path,
// keeps its libraries loaded for the life of the process, and runs instances on float blocks.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _LADSPA_Descriptor;

namespace pf::ladspa {

// $LADSPA_PATH when set, else the standard directories.
std::string defaultSearchPath();

// A plugin type found on the path; null when the file or the label is missing, with the
// reason in `why` (the caller logs it with its own context).
const _LADSPA_Descriptor* find(std::string_view file, std::string_view label, std::string_view searchPath,
                               std::string* why = nullptr);

// One running instance. Every port is connected: control ports to values that start at the
// plugin's defaults, audio ports to whatever the caller connects before run().
class Instance {
public:
    static std::unique_ptr<Instance> create(const _LADSPA_Descriptor* descriptor, unsigned long sampleRate);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::string_view label() const;
    bool setControl(std::string_view portName, float value);  // false (with an error) for an unknown port
    int audioInputs() const { return static_cast<int>(inputs_.size()); }
    int audioOutputs() const { return static_cast<int>(outputs_.size()); }
    void connectInput(int i, const float* data);
    void connectOutput(int i, float* data);
    void run(unsigned long frames);
    void reset();  // back to silence: a new instance on the same ports and controls

private:
    Instance(const _LADSPA_Descriptor* d, void* handle, unsigned long rate);
    void connectAll();

    const _LADSPA_Descriptor* d_;
    void* handle_;
    unsigned long rate_;
    std::vector<float> controls_;  // one per port; only control ports use theirs
    std::vector<float*> audio_;    // one per port; what the caller connected
    std::vector<unsigned long> inputs_, outputs_;
};

}  // namespace pf::ladspa
