/* A library that says it was loaded: its constructor appends a line to the file that
 * VELMORA_MARKER_FILE names. A test leaves it where a program must not load it from. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkLoaded(void) {
  const char* path = getenv("VELMORA_MARKER_FILE");
  FILE* file = path ? fopen(path, "a") : NULL;
  if (file) {
    fputs("library loaded\n", file);
    fclose(file);
  }
}
