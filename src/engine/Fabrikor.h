#pragma once
// The engine part of the main window: the owner of every element built from the project
// description, the name tables, the project variables and the state names. The window part
// (the skinned GTK window) stands on top of it, so that reading, expansion and the command
// language work without a display.
#include "engine/BrowserClasses.h"
#include "engine/Description.h"
#include "engine/Wyv.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fab {

class TXGlobalVars;
class TWXBitmaps;
class TXMainDialog;
class TXMainWeb;
class TXState;
class TElementFactory;
class TWindowPart;

// Compares two names without regard to case (ASCII letters and Unicode case folding).
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// The form of a name that two names share exactly when SameNameIgnoringCase holds for them.
std::string NameKey(const std::string& name);

// An ordered list of (name, element) pairs, looked up without regard to case, first match.
// Entries are never removed; duplicates are kept. An index of the first entry of every
// name keeps a lookup from growing with the table, as states look up every element they name.
template<typename T>
class TNameTable {
public:
    void Add(const std::string& name, T* element)
    {
        m_first.emplace(NameKey(name), m_entries.size());
        m_entries.emplace_back(name, element);
    }
    T* Find(const std::string& name) const;
    size_t Count() const { return m_entries.size(); }
    const std::pair<std::string, T*>& At(size_t i) const { return m_entries.at(i); }
    const std::vector<std::pair<std::string, T*>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, T*>> m_entries;
    std::unordered_map<std::string, size_t> m_first;
};

template<typename T>
T* TNameTable<T>::Find(const std::string& name) const
{
    const auto found = m_first.find(NameKey(name));
    return found == m_first.end() ? nullptr : m_entries[found->second].second;
}

class TWXFabrikor {
public:
    // The plain elements.
    TWXFabrikor();
    // The factory makes every element; tests hand in one that makes recording doubles.
    explicit TWXFabrikor(std::unique_ptr<TElementFactory> factory);
    virtual ~TWXFabrikor();
    TWXFabrikor(const TWXFabrikor&) = delete;
    TWXFabrikor& operator=(const TWXFabrikor&) = delete;

    // Reads the description and creates every element in file order.
    void LoadProject(const std::string& fileName);
    // The same scan over lines already read (the file is read and unscrambled by LoadProject).
    void LoadLines(const TLines& lines, const std::string& fileName = "Config.WYV");

    TXWyv* FindObject(const std::string& name) const { return Elements.Find(name); }

    // Applies the state of that name: through SetState with the Set-State flag on, through
    // ChangeState with it off. A name followed by ",width,height" also sizes the window.
    virtual void SetState(const std::string& name);
    virtual void ChangeState(const std::string& name);
    // "name,width,height": the state of that name, then the window takes that size when
    // both numbers are above 0 (State.cpp).
    void SetStateSized(const std::string& request);
    void ChangeStateSized(const std::string& request);
    // Replays the state's blocks against the elements they name, then the stacking order.
    void ApplyState(TXState& state);
    TXState* GetStateObject(size_t index) const;
    // Adds an element's control to the stacking order with its z value; the control is
    // asked for when the order is applied.
    void AddZOrder(int z, TZOrderer::TControlSource control) { ZOrderer.Add(std::move(control), z); }
    GtkWidget* FindParentControl(const std::string& name) const;

    // Takes ownership of an element; elements live until the main window is destroyed.
    template<typename T>
    T& Own(std::unique_ptr<T> element)
    {
        T& ref = *element;
        m_owned.push_back(std::move(element));
        return ref;
    }

    TElementFactory& Factory() { return *m_factory; }
    const std::vector<std::unique_ptr<TXWyv>>& OwnedElements() const { return m_owned; }

    TNameTable<TXWyv> Elements;
    TNameTable<TXState> States;
    TXGlobalVars* GlobalVars = nullptr;
    TWXBitmaps* Bitmaps = nullptr;
    TXMainDialog* MainDialog = nullptr;
    TXMainWeb* MainWeb = nullptr;
    // The name of the last state applied by name; empty before any.
    std::string CurrentState;
    // On after a state applied through SetState, off after one through ChangeState.
    bool SetStateFlag = false;

    // The stacking order: z values and controls, applied lowest first.
    TZOrderer ZOrderer;

    // The window part, while there is one: what the elements may do to their window.
    TWindowPart* WindowPart = nullptr;
    // The main window's own widget and its browser's widget, once the window part exists.
    GtkWidget* WindowWidget = nullptr;
    GtkWidget* WebWidget = nullptr;

protected:
    // Frees every element, last made first. The window part calls it before its window
    // goes, since elements hold controls that sit on the window.
    void FreeElements();

private:
    // Takes what the factory made; a factory that makes nothing is a programming error.
    template<typename T>
    T& OwnMade(std::unique_ptr<T> element)
    {
        if (!element)
            throw std::logic_error("The element factory made no element");
        return Own(std::move(element));
    }

    // One top-level block, by the kind its opening line names; the index ends on its closing line.
    void ReadTopLevelBlock(const TLines& lines, size_t& index);
    void ReadBitmaps(const TLines& lines, size_t& index);
    void ReadGlobalVars(const TLines& lines, size_t& index);
    void ReadMainDialog(const TLines& lines, size_t& index);
    void ReadMainWeb(const TLines& lines, size_t& index);
    void ReadToolWeb(const TLines& lines, size_t& index);
    void ReadPanel(const TLines& lines, size_t& index);
    void ReadLabel(const TLines& lines, size_t& index);
    void ReadButton(const TLines& lines, size_t& index);
    void ReadEdit(const TLines& lines, size_t& index);
    void ReadState(const TLines& lines, size_t& index);
    static const std::string& LineAt(const TLines& lines, size_t index);
    void ResizeForState(const std::string& request);

    std::unique_ptr<TElementFactory> m_factory;
    std::vector<std::unique_ptr<TXWyv>> m_owned;
};

}
