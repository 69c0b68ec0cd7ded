#pragma once
// The project variables (the "GlobalVars" blocks) and the bitmap preloader (the "Bitmaps" block).
#include "engine/Wyv.h"

#include <functional>
#include <string>

namespace fab {

class TXGlobalVars : public TXWyv {
public:
    using TXWyv::TXWyv;
    // Keeps the whole line, in every mode.
    void ApplyKey(const std::string& line, int mode) override;

    size_t Count() const { return m_lines.size(); }
    std::string GetName(size_t index) const;
    std::string GetValueAt(size_t index) const;
    // The value of the first line whose key is exactly the name, else the empty text.
    std::string GetValue(const std::string& name) const;
    bool IsMissing(const std::string& name) const;

private:
    const std::string* Find(const std::string& name) const;

    TLines m_lines;
};

class TWXBitmaps : public TXWyv {
public:
    using TXWyv::TXWyv;
    // Registers the name once (without regard to case) and preloads its image every time.
    void Add(const std::string& fileName);
    size_t GetCount() const { return m_names.size(); }
    const std::string& GetName(size_t index) const { return m_names.at(index); }

    // Fetches one image through the image cache, which loads it now when it is not cached
    // yet and counts one use. The main window sets it; without it names are only registered.
    std::function<void(const std::string& fileName)> Preload;

private:
    TLines m_names;
};

}
