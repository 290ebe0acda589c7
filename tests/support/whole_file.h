/* A whole file read into one NUL-terminated buffer, for the C drivers of the peers: NULL when it
 * cannot be read or memory runs out; the caller frees it. */
#pragma once

#include <stdio.h>
#include <stdlib.h>

static char* readWholeFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    size_t capacity = 1 << 16, size = 0, got;
    char* text = malloc(capacity);
    while (text && (got = fread(text + size, 1, capacity - size - 1, file)) > 0) {
        size += got;
        if (capacity - size < 2) {
            char* grown = realloc(text, capacity * 2);
            if (!grown) {
                free(text);
                text = NULL;
                break;
            }
            text = grown;
            capacity *= 2;
        }
    }
    fclose(file);
    if (text) text[size] = '\0';
    return text;
}
