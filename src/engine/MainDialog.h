#pragma once
// The element "Main Dialog": the main window's own settings and the window commands.
#include "engine/Wyv.h"

#include <string>

namespace fab {

class TWindowPart;
enum class TClientKind;

// The main window's own settings ("Main Dialog") and the window commands.
class TXMainDialog : public TXControl {
public:
    using TXControl::TXControl;
    // Every key acts in both modes; "Position" and "InvisibleColor" act on the window at once.
    void ApplyKey(const std::string& line, int mode) override;

    virtual void ChangeState(const std::string& p);
    virtual void ExecProgram(const std::string& p);
    virtual void CloseMain();
    virtual void ToggleMaximize();
    virtual void Minimize();
    virtual void StartMove();
    virtual void StartResize();
    virtual void SetState(const std::string& p);
    virtual void ShowAddressBook();
    virtual void ShowCalendar();
    virtual void ShowInternetCall();
    virtual void ShowMailClient();
    virtual void ShowNewsClient();

    // Starts the default program of a client kind; false when there is none.
    bool OpenClient(TClientKind kind);

    std::string Bitmap;
    std::string Position;
    std::string StartSound = "<NoSound>";
    std::string ExitSound = "<NoSound>";
    bool AlwaysOnTop = false;
    int Height = 0;
    int Width = 0;
    int Top = 0;
    int Left = 0;
    std::string NormalState;
    std::string PoppedState;
    int OLeft = 0;
    int OTop = 0;
    int BGColor = 0;
    int ILeft = 0;
    int ITop = 0;
    int IRight = 0;
    int IBottom = 0;

private:
    TWindowPart* Window() const;
    bool IsScreenSaverMode() const;
    void ApplyPosition();
};

// "Exec Program" split: the file, the argument text after its first blank (at most 1000
// characters) and the folder part of the file, up to its last "\", "/" or ":".
struct TExecProgramCall {
    std::string File;
    std::string Arguments;
    std::string Folder;
};
TExecProgramCall SplitExecProgram(const std::string& parameter);

}
