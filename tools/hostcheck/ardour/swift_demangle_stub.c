/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Preloaded after a sanitizer runtime into a host that is not built with
 * it (./run hostcheck-asan). Such a runtime sets itself up at the first
 * malloc, which may come from a library's constructor that holds one of
 * glibc's gettext or locale locks (p11-kit's, a textdomain call). Setting up,
 * it looks up swift_demangle; when that fails, clearing the lookup's error
 * message runs gettext, which takes the lock held, fails and releases it
 * anyway, and the process later hangs in setlocale, bindtextdomain or at
 * exit. With this symbol present the lookup succeeds and no message is made.
 * It demangles nothing: the runtime then prints names as they are. */
#include <stddef.h>
#include <stdint.h>

char *swift_demangle(const char *name, size_t length, char *out, size_t *out_size, uint32_t flags)
{
    (void)name; (void)length; (void)out; (void)out_size; (void)flags;
    return NULL;
}
