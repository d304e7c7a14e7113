// Names the calling thread (as shown by top -H and in /proc/<pid>/task/<tid>/comm), so the CPU of
// each of the SDK's threads can be told apart. Linux keeps at most 15 characters.
#pragma once

void NameCurrentThread(const char* name);
