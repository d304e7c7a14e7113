// The capture library's display switches. Screen modes change through XRandR (and are put back
// by RestoreAllDispSetting); acceleration, desktop composition and DirectDraw have no X11
// counterpart and only keep and report the values they are given.
#pragma once

// The default screen's size and bits per pixel; false, with zeros, when no display opens.
bool GetScreenMode(int& width, int& height, int& bits);

void SetDXEMode(int mode);
void SetDirectDraw(bool on);
// The DirectDraw switch as last set (off until then).
bool GetDirectDraw();
void SetAccel(int level);
int GetAccel();
void BackupAccel();
void SetComposition(int on);
void BackupComposition();
// Sets the primary output to a mode of width x height; true on success. bits must be the
// screen's depth in bits per pixel or 0 (X11 cannot change it).
bool SetDisplay(int mode, int width, int height, int bits);
// As SetDisplay; 0 on success, non-zero on failure.
int SetDisplayEx(int mode, int width, int height, int bits, int flags);
// Puts back every mode changed by SetDisplay or SetDisplayEx and the kept switch values.
void RestoreAllDispSetting();
