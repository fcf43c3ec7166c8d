#!/usr/bin/env python3
"""Checks the golden screens against the reference pictures of the same name
in the fixtures' ansi/icy/ref-png/ (640 x 400, 8 x 16 cells, VGA palette):
every cell's pixels must be its attribute's two colours, and for characters
from 0x20 up the foreground pixels must form the glyph as Debian's ansilove
draws it in its 80x25 font (characters below 0x20 must at least look the
same wherever they occur). Needs python3 and ansilove.

    emulation/tests/golden/check_goldens.py [FIXTURES_DIR]
"""
import os, struct, subprocess, sys, tempfile, zlib

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
def read_png(path):
    d=open(path,'rb').read()
    assert d[:8]==b'\x89PNG\r\n\x1a\n'
    pos=8; idat=b''; pal=None
    while pos<len(d):
        ln,=struct.unpack('>I',d[pos:pos+4]); typ=d[pos+4:pos+8]; body=d[pos+8:pos+8+ln]; pos+=12+ln
        if typ==b'IHDR': w,h,bd,ct,_,_,il=struct.unpack('>IIBBBBB',body)
        elif typ==b'PLTE': pal=[tuple(body[i:i+3]) for i in range(0,len(body),3)]
        elif typ==b'IDAT': idat+=body
    assert il==0
    raw=zlib.decompress(idat)
    if ct==3: bpp_bits=bd; ch=1
    elif ct==2: ch=3; bpp_bits=bd*3
    elif ct==6: ch=4; bpp_bits=bd*4
    elif ct==0: ch=1; bpp_bits=bd
    else: raise Exception('ct %d'%ct)
    stride=(w*bpp_bits+7)//8; bpp=max(1,bpp_bits//8)
    rows=[]; prev=bytearray(stride); i=0
    for y in range(h):
        f=raw[i]; line=bytearray(raw[i+1:i+1+stride]); i+=1+stride
        for x in range(stride):
            a=line[x-bpp] if x>=bpp else 0; b=prev[x]; c=prev[x-bpp] if x>=bpp else 0
            if f==1: line[x]=(line[x]+a)&255
            elif f==2: line[x]=(line[x]+b)&255
            elif f==3: line[x]=(line[x]+((a+b)>>1))&255
            elif f==4:
                p=a+b-c; pa=abs(p-a); pb=abs(p-b); pc=abs(p-c)
                pr=a if pa<=pb and pa<=pc else (b if pb<=pc else c)
                line[x]=(line[x]+pr)&255
        rows.append(bytes(line)); prev=line
    px=[]
    for line in rows:
        r=[]
        if ct==3:
            if bd==8: r=[pal[v] for v in line[:w]]
            else:
                per=8//bd
                for x in range(w):
                    v=(line[x//per]>>(8-bd*(x%per+1)))&((1<<bd)-1); r.append(pal[v])
        elif ct==0: r=[(v,v,v) for v in line[:w]]
        else: r=[tuple(line[x*ch:x*ch+3]) for x in range(w)]
        px.append(r)
    return w,h,px


def glyph_atlas():
    with tempfile.TemporaryDirectory() as tmp:
        art, pic = os.path.join(tmp, 'atlas.ans'), os.path.join(tmp, 'atlas.png')
        chars = bytes(range(0x20, 0x100))
        with open(art, 'wb') as f:
            f.write(b'\x1b[0m' + b'\r\n'.join(chars[i:i + 64] for i in range(0, len(chars), 64)) + b'\r\n')
        subprocess.run(['ansilove', '-q', '-f', '80x25', '-c', '80', '-o', pic, art], check=True)
        _, _, px = read_png(pic)
    atlas = {}
    for i, c in enumerate(range(0x20, 0x100)):
        row, col = divmod(i, 64)
        atlas[c] = tuple(tuple(px[row * 16 + y][col * 8 + x] != (0, 0, 0) for x in range(8))
                         for y in range(16))
    return atlas


def cp437_codes():
    codes = {bytes([b]).decode('cp437'): b for b in range(256)}
    for i, ch in enumerate(' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼'):
        codes[ch] = i
    codes['⌂'] = 0x7F
    return codes


def read_golden(path):
    lines = open(path, encoding='utf-8').read().split('\n')
    codes = cp437_codes()
    text = [[codes[ch] for ch in lines[r]] for r in range(25)]
    attrs = [[int(lines[26 + r][2 * i:2 * i + 2], 16) for i in range(80)] for r in range(25)]
    return text, attrs


def differing_cells(golden, picture, atlas):
    text, attrs = read_golden(golden)
    _, _, px = read_png(picture)
    blank = tuple(tuple(False for _ in range(8)) for _ in range(16))
    seen, bad = {}, []
    for r in range(25):
        for c in range(80):
            ch, a = text[r][c], attrs[r][c]
            fg, bg = PALETTE[a & 15], PALETTE[(a >> 4) & 7]
            block = [[px[r * 16 + y][c * 8 + x] for x in range(8)] for y in range(16)]
            ok = {p for row in block for p in row} <= {fg, bg}
            if ok and fg != bg:
                mask = tuple(tuple(p == fg for p in row) for row in block)
                want = blank if ch in (0, 0x20, 0xFF) else atlas.get(ch)
                if want is None:
                    want = seen.setdefault(ch, mask)
                ok = mask == want
            if not ok:
                bad.append((c + 1, r + 1, ch, a))
    return bad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    fixtures = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '../../../../shared/fixtures')
    refs = os.path.join(fixtures, 'ansi/icy/ref-png')
    atlas = glyph_atlas()
    failed = False
    for name in sorted(os.listdir(here)):
        if not name.endswith('.txt'):
            continue
        picture = os.path.join(refs, name[:-4] + '.png')
        if not os.path.exists(picture):
            print(f'{name}: no reference picture')
            continue
        bad = differing_cells(os.path.join(here, name), picture, atlas)
        print(f'{name}: {len(bad)} of 2000 cells differ' + ''.join(
            f'\n  column {c} row {r}: char {ch:02X} attr {a:02X}' for c, r, ch, a in bad[:5]))
        failed = failed or bool(bad)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
