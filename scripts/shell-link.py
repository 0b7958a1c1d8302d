#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the shell link format), for the Windows
installer test: prints what it starts, one "name=value" line each, in UTF-8:

  link_info_path   the target as the LinkInfo block holds it: its Unicode
                   path when there is one, else its path in the ANSI code
                   page (decoded as Windows-1252, the prefix's code page)
  working_dir, arguments, icon
                   the link's strings (Unicode in a link marked so; Wine
                   counts a terminating NUL in, which is dropped here)

  shell-link.py LINK [--without-link-info COPY]

--without-link-info writes a copy of the link with the LinkInfo block left
out and nothing else changed, so that the shell finds the target through the
link's item ID list alone. Wine's shell (8.0) writes the LinkInfo path in the
ANSI code page only and prefers it when it starts a link: a character outside
the code page becomes "?" there, and the link cannot be started ("Invalid
name."). The Windows shell also writes the path in Unicode
(LocalBasePathUnicode) and reads that one first.
"""
import struct
import sys

HAS_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
STRINGS = [(0x4, "description"), (0x8, "relative_path"), (0x10, "working_dir"),
           (0x20, "arguments"), (0x40, "icon")]
IS_UNICODE = 0x80
HEADER_SIZE = 0x4C


def read_link(data):
    """The link's parts: flags, the LinkInfo's span and path, the strings."""
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    info_span = (at, at)
    info_path = ""
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from("<II", data, at)
        info = data[at:at + size]
        local_offset = struct.unpack_from("<I", info, 16)[0]
        if header >= 0x24:
            unicode_offset = struct.unpack_from("<I", info, 28)[0]
            end = unicode_offset
            while info[end:end + 2] != b"\0\0":
                end += 2
            info_path = info[unicode_offset:end].decode("utf-16-le")
        elif local_offset:
            info_path = info[local_offset:info.index(b"\0", local_offset)].decode("cp1252", "replace")
        info_span = (at, at + size)
        at += size
    strings = {}
    for bit, name in STRINGS:
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            if flags & IS_UNICODE:
                strings[name] = data[at:at + 2 * count].decode("utf-16-le").rstrip("\0")
                at += 2 * count
            else:
                strings[name] = data[at:at + count].decode("cp1252", "replace").rstrip("\0")
                at += count
    return flags, info_span, info_path, strings


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != "--without-link-info"):
        sys.exit(__doc__)
    with open(args[0], "rb") as link:
        data = link.read()
    try:
        flags, (start, end), info_path, strings = read_link(data)
    except (ValueError, struct.error) as error:
        sys.exit(f"{args[0]}: {error}")
    out = [f"link_info_path={info_path}"]
    out += [f"{name}={strings.get(name, '')}" for name in ("working_dir", "arguments", "icon")]
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    if len(args) == 3:
        copy = bytearray(data[:start] + data[end:])
        struct.pack_into("<I", copy, 0x14, flags & ~HAS_LINK_INFO)
        with open(args[2], "wb") as out_file:
            out_file.write(copy)


if __name__ == "__main__":
    main()
