#pragma once
// The base of every element read from the project description.
#include "engine/Description.h"

#include <cstddef>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace fab {

class TWXFabrikor;
class TXBehaviour;
class TXHooks;

// Mode 0 is the first reading of the description; mode 2 is the replay of a state.
enum : int { ModeLoad = 0, ModeState = 2 };

class TXWyv {
public:
    explicit TXWyv(TWXFabrikor& owner) : m_owner(owner) { }
    virtual ~TXWyv() = default;
    TXWyv(const TXWyv&) = delete;
    TXWyv& operator=(const TXWyv&) = delete;

    // Reads one block: on entry index is the block's opening line, on return its closing line.
    virtual void ReadBlock(const TLines& lines, size_t& index, int mode);
    // Applies one key line; the base ignores every key.
    virtual void ApplyKey(const std::string& line, int mode);
    // The text with its variable tokens replaced.
    virtual std::string ExpandVariables(const std::string& text);

    // The windowed control that stands for this element when another names it as "Parent".
    virtual GtkWidget* ParentControl() { return nullptr; }
    // The values the tokens "<_name.text_>" and "<_name.url_>" give; empty for most kinds.
    virtual std::string TextValue() { return {}; }
    virtual std::string UrlValue() { return {}; }

    TWXFabrikor& GetMainForm() const { return m_owner; }

    std::string ElementName;

protected:
    // The line at index, or an error naming the line when the block runs past the last line.
    static const std::string& LineAt(const TLines& lines, size_t index);

private:
    TWXFabrikor& m_owner;
};

// Base of the visual elements: each has a behaviour, a table of named action lists.
class TXControl : public TXWyv {
public:
    explicit TXControl(TWXFabrikor& owner);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    // Takes the element's place again after a state has replayed its block; the kinds that
    // have no place of their own do nothing.
    virtual void Relayout() { }

    // Owned by the main window, like every element.
    TXBehaviour* Behaviour = nullptr;

protected:
    // Hands a nested "Object=Behaviour" block to the behaviour; true when the line opened one.
    bool ReadBehaviourBlock(const TLines& lines, size_t& index, int mode);
    // The block reader of a web view: nested "Object=Hooks" blocks go to its hook list,
    // "Object=Behaviour" to its behaviour, every other line to ApplyKey.
    void ReadWebViewBlock(const TLines& lines, size_t& index, int mode, TXHooks& hooks);
    // The "Name" key of the first reading: names the element and registers it once more.
    // True when the line's key is "Name", in every mode.
    bool ApplyNameKey(const std::string& line, int mode);
};

}
