#pragma once
// What the main window's commands use besides its own controls. The program wires the real
// modules (main.cpp); tests wire their own.

#include <filesystem>
#include <functional>

#include "platform/clipboard.h"
#include "platform/process_values.h"
#include "text/text.h"

namespace vt {

struct ShellServices {
    ProcessValues* values = nullptr;
    Clipboard* clipboard = nullptr;
    // Where the save command writes its result files: the program directory, or the Veltrace
    // folder in the user's documents when the program cannot keep files beside itself.
    std::filesystem::path resultDirectory;
    bool resultsBesideProgram = true;
    // log.ini, where the user's switches are kept across starts; empty: they are not kept.
    std::filesystem::path settingsFile;
    // StartCapture with the shell's arguments: 1 when a selection was confirmed, 0 when the
    // capture was cancelled.
    std::function<int()> startCapture;
    // The BMP file bytes of the confirmed selection (TakeCapturedBmp); empty when none.
    std::function<Bytes()> capturedBmp;
    // The recognition job in mode 1 (imageBytes) or 2 (the address in the box url). Runs on a
    // new worker thread of its own. Returns why no text could be read (local text), or empty.
    std::function<Text(int mode)> recognitionJob;
    // The body of a GET of an image address (InetClient); empty on failure. Blocks.
    std::function<Bytes(const Text& url)> fetchAddress;
    // The token check at start. Runs on a new worker thread of its own.
    std::function<void()> checkToken;
};

}  // namespace vt
