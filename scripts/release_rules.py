#!/usr/bin/env python3
"""The rules that make a release zip the same bytes for the same commit.

  release_rules.py stamp EXE TIME       the PE header's time stamp set to TIME
                                        (seconds since 1970, UTC) and its checksum
                                        computed from the bytes
  release_rules.py zip STAGE ZIP TIME   STAGE's files in a fixed order, each with
                                        TIME, fixed attributes and no extra fields
  release_rules.py check ZIP TIME [COMMIT]
                                        the zip and the exe in it follow the rules
                                        (and the exe names COMMIT)
  release_rules.py compare ZIP ZIP      byte for byte; names the first differing
                                        entry and offset
"""
import os
import struct
import sys
import time
import zipfile

EXE_ENTRY = "QuillmereInstaller/QuillmereInstaller.exe"
FILE_MODE = 0o100644  # a regular file, rw-r--r--, in the zip's Unix attributes
COMPRESS_LEVEL = 9


def pe_offsets(data):
    """Offsets of the COFF time stamp and of the optional header's checksum."""
    if data[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    return pe + 8, pe + 24 + 64


def pe_checksum(data, checksum_at):
    """The checksum Windows' image loader and CheckSumMappedFile compute:
    16-bit words summed with end-around carry, the checksum field taken as
    zero, then the file's length added."""
    body = bytearray(data)
    body[checksum_at:checksum_at + 4] = b"\0\0\0\0"
    if len(body) % 2:
        body.append(0)
    total = sum(struct.unpack("<%dH" % (len(body) // 2), bytes(body)))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def stamp(exe, when):
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    stamp_at, checksum_at = pe_offsets(data)
    struct.pack_into("<I", data, stamp_at, when)
    struct.pack_into("<I", data, checksum_at, pe_checksum(data, checksum_at))
    with open(exe, "wb") as f:
        f.write(data)


def dos_time(when):
    # A zip keeps a time without its zone: the commit's time in UTC, so that
    # the packing machine's zone does not matter. DOS times start in 1980.
    t = time.gmtime(max(when, 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


def staged_files(stage):
    """Every file below stage as (path, entry name with /), sorted by name."""
    out = []
    for folder, dirs, files in os.walk(stage):
        for name in files:
            path = os.path.join(folder, name)
            out.append((path, os.path.relpath(path, stage).replace(os.sep, "/")))
    return sorted(out, key=lambda p: p[1].encode("utf-8"))


def make_zip(stage, out, when):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=COMPRESS_LEVEL) as z:
        for path, name in staged_files(stage):
            info = zipfile.ZipInfo(name, dos_time(when))
            info.create_system = 3
            info.external_attr = FILE_MODE << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compress_type=zipfile.ZIP_DEFLATED, compresslevel=COMPRESS_LEVEL)
    bad = [i.filename for i in zipfile.ZipFile(out).infolist() if not i.filename.isascii() and not i.flag_bits & 0x800]
    if bad:
        sys.exit("package: entries without the UTF-8 name flag: %s" % bad)


def version_string(data, key):
    """A value of the exe's version resource, read from its UTF-16 text."""
    needle = key.encode("utf-16-le") + b"\0\0"
    at = data.find(needle)
    if at < 0:
        return None
    at += len(needle)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def check(zip_path, when, commit=None):
    problems = []
    with zipfile.ZipFile(zip_path) as z:
        infos = z.infolist()
        names = [i.filename for i in infos]
        if names != sorted(names, key=lambda n: n.encode("utf-8")):
            problems.append("entries are not in name order")
        for i in infos:
            if i.date_time != dos_time(when):
                problems.append("%s: time %s, not the commit's %s" % (i.filename, i.date_time, dos_time(when)))
            if i.external_attr != FILE_MODE << 16 or i.create_system != 3:
                problems.append("%s: attributes %x from system %d" % (i.filename, i.external_attr, i.create_system))
            if i.extra:
                problems.append("%s: extra fields %r" % (i.filename, i.extra))
        if EXE_ENTRY not in names:
            problems.append("no " + EXE_ENTRY)
        else:
            exe = z.read(EXE_ENTRY)
            stamp_at, checksum_at = pe_offsets(exe)
            if struct.unpack_from("<I", exe, stamp_at)[0] != when:
                problems.append("the exe's time stamp is not the commit's time")
            if struct.unpack_from("<I", exe, checksum_at)[0] != pe_checksum(exe, checksum_at):
                problems.append("the exe's checksum does not match its bytes")
            named = version_string(exe, "SourceCommit")
            if commit is not None and named != commit:
                problems.append("the exe names commit %r, not %s" % (named, commit))
            if version_string(exe, "FileVersion") is None:
                problems.append("the exe has no version resource")
    for p in problems:
        print("release check: " + p, file=sys.stderr)
    return not problems


def compare(a, b):
    with open(a, "rb") as f:
        da = f.read()
    with open(b, "rb") as f:
        db = f.read()
    if da == db:
        return True
    za, zb = zipfile.ZipFile(a), zipfile.ZipFile(b)
    for ia in za.infolist():
        try:
            ib = zb.getinfo(ia.filename)
        except KeyError:
            print("only in %s: %s" % (a, ia.filename))
            return False
        ca, cb = za.read(ia.filename), zb.read(ib.filename)
        if ca != cb:
            at = next((k for k in range(min(len(ca), len(cb))) if ca[k] != cb[k]), min(len(ca), len(cb)))
            print("%s differs first at offset %d (0x%x)" % (ia.filename, at, at))
            return False
        if (ia.date_time, ia.external_attr, ia.extra, ia.header_offset) != (ib.date_time, ib.external_attr, ib.extra,
                                                                              ib.header_offset):
            print("%s: same bytes, other entry fields" % ia.filename)
            return False
    at = next((k for k in range(min(len(da), len(db))) if da[k] != db[k]), min(len(da), len(db)))
    print("the zips differ first at byte %d outside any entry's content" % at)
    return False


def main(argv):
    if len(argv) >= 4 and argv[1] == "stamp":
        stamp(argv[2], int(argv[3]))
    elif len(argv) >= 5 and argv[1] == "zip":
        make_zip(argv[2], argv[3], int(argv[4]))
    elif len(argv) in (4, 5) and argv[1] == "check":
        return 0 if check(argv[2], int(argv[3]), argv[4] if len(argv) == 5 else None) else 1
    elif len(argv) == 4 and argv[1] == "compare":
        return 0 if compare(argv[2], argv[3]) else 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
