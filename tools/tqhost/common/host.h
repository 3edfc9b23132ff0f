/* SPDX-License-Identifier: MIT */
// The host's side of the library: the event procedure, the video controls with their transfer contexts,
// the file dialogs and message boxes, and the debug output. Everything the library says to the host is
// printed; the questions it asks are answered from what the host knows (or, in the shell, at the
// terminal).
#pragma once

#include "library.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tqhost {

// How much the host prints: every field (the shell), or one line per happening with transfer progress
// drawn as bars (the demo).
enum class Verbosity { Full, Brief };

// Case-insensitive order, as the library compares screen names.
struct NoCase {
    bool operator()(const std::string &a, const std::string &b) const;
};

class Host {
  public:
    explicit Host(Library &tq);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // Installs the event procedure, the dialog and box procedures and the debug output; each only where
    // the library exports its installer.
    void installAll();
    // Adds the clip kinds that current clients send and browsers show (.mp4 .m4v .webm, .png .webp) to
    // the library's own, as a networked client does; the shell leaves the library's kinds as they are.
    void widenClipKinds();
    // Asks the saved pages to show each linked clip as well as link it: pictures inline, movies in the
    // browser's player.
    void showClipsInline();

    Library &tq;
    Verbosity verbosity = Verbosity::Full;
    std::string indent; // before every line the host prints, so its lines can stand under a call
    void print(const std::string &line) const;

    // Answers to the library's questions.
    int32_t bandwidth = 384;                               // event 5, in kbit/s as the configuration counts
    int32_t cpuSpeed = 1800;                               // event 7, in MHz
    int32_t diagResult = 0;                                // event 6, returned by TQDiagTagData
    std::map<std::string, int32_t, NoCase> sessionAnswers; // event 4, by remote user
    std::function<int32_t(const std::string &)> sessionNeeded; // event 4 when set (the demo)
    struct Link {
        std::string path;
        int32_t side; // 1 local, other remote
    };
    std::map<std::string, Link> links; // event 11, by link text

    // Video controls: a real window where the system has them, else a handle of ours with a procedure
    // attached to it. 0 when neither can be made (the message says why).
    struct Control {
        uint32_t handle = 0;
        std::string name;
        bool window = false;
        intptr_t answer = 0;     // the answer to a starting transfer; 0 accepts
        bool giveContext = true; // accept with a ControlTransferContext
    };
    uint32_t createControl(const std::string &name, std::string *error);
    void destroyControl(uint32_t handle);
    Control *findControl(uint32_t handle);
    Control *findControl(const std::string &name);
    std::string controlLabel(uint32_t handle) const;
    const std::vector<Control> &controls() const { return controls_; }

    // What the controls were handed: one entry per control message.
    struct Delivery {
        uint32_t control;
        std::string file;
        int32_t kind;
        int32_t complete;
    };
    std::vector<Delivery> deliveries;

    // Scripted answers, taken in order; without one the shell asks at the terminal, and a script
    // (or the terminal's end of input) cancels.
    struct DialogAnswer {
        bool cancel = false;
        bool proposed = false; // the proposed name, in the dialog's folder
        std::string path;
    };
    std::deque<DialogAnswer> dialogAnswers;
    std::deque<int32_t> boxAnswers;
    bool askAtTerminal = false;
    std::string lastChosen; // the path the last dialog chose

    // Called for every event after it is printed and answered (the demo's progress bars).
    std::function<void(const HostEvent &)> eventSeen;

    // The trampolines the library calls.
    static int32_t eventProc(HostEvent *event);
    // The host's operations, with `this` as their context.
    static int32_t TQ_CALL fileDialogProc(void *context, TQFileDialog *dialog);
    static int32_t TQ_CALL messageBoxProc(void *context, TQWindow owner, const char *text,
                                          const char *caption, uint32_t style);
    static void TQ_CALL debugProc(void *context, const char *line);
    static intptr_t TQ_CALL controlProc(void *context, uint32_t control, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam);
    // A record of the host's operations, each of its own procedure or null; valid until the next call.
    const TQHostOps &ops(bool control, bool fileDialog, bool messageBox, bool debugOutput);

    intptr_t controlMessage(uint32_t control, const ControlMessage &message,
                            ControlTransferContext **contextOut);

  private:
    int32_t event(HostEvent *e);
    int32_t fileDialog(TQFileDialog *d);
    int32_t messageBox(TQWindow owner, const char *text, const char *caption, uint32_t style);
    void debug(const char *line);
    void callback(uint32_t userData, const char *what, int32_t progress, int32_t bytes);

    static int32_t onStarted(uint32_t userData);
    static int32_t onProgress(uint32_t userData, int32_t progressValue, int32_t byteCount);
    static int32_t onFinished(uint32_t userData);

    // A context per accepted transfer; each stays alive until the host ends, so the library can never
    // reach a context that has gone.
    struct Context {
        ControlTransferContext record{};
        uint32_t control = 0;
        std::string file;
        int32_t progressCalls = 0;
        int64_t progressBytes = 0;
    };
    std::vector<std::unique_ptr<Context>> contexts_;
    std::vector<Control> controls_;
    uint32_t nextHandle_ = 0x1000;
    TQHostOps ops_{};
};

// The one host of the process: the library's procedures are plain functions that find it here.
Host *currentHost();

// Where a real control window hands its messages (os_win32.cpp).
intptr_t deliverControlMessage(uint32_t control, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace tqhost
