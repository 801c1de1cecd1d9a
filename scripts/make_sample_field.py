#!/usr/bin/env python3
"""Builds the sample game's 3D stage "D01" into sample/mesh/map/D01/: text X
models of the pieces a dungeon floor is dressed with, their pictures, their
material extensions and the stage's field definition. Beside it the training
field "TR01" (sample/mesh/map/TR01/ and its walker's sprite in
sample/sprite/TR01/): an L-shaped yard with a raised rim, its field
definition, its way mesh, a walking figure and a plank on the ground that
says how to leave the field ("右クリックかEscキーで訓練場を出ます", drawn with
the face the title's pictures use, make_sample_title.py). Run again to remake
them (or name another sample folder to write into); the output depends on
nothing but this script, make_sample_title.py and that face.

A floor tile is 5 x 5 units, centred on the model's origin, its walking
surface at y = 0; north is +z, east is +x. A floor places one piece per tile,
thousands of them, so every flat face of a piece is one quad: lit per vertex
by a directional light, with fog linear in depth, a flat face looks the same
without inner vertices. The water piece is one 30 x 30 plane beneath six by
six tiles, its corner at the origin (its waves are lit per pixel, from
directions to the eye that differ per vertex, so it keeps its grid)."""
import math
import os
import random
import sys

import sample_png

sys.dont_write_bytecode = True  # the sprite and title scripts are imported, not built
from make_sample_sprites import spa4  # noqa: E402
from make_sample_title import Text, ink_rows  # noqa: E402

STAGE = "D01"
ROOT = os.path.join(os.path.dirname(__file__), "..", "sample")
OUT = os.path.join(ROOT, "mesh", "map", STAGE)
HALF = 2.5       # half a tile
SKIRT = -1.0     # how far the sides of floor pieces reach down
WALL_TOP = 4.0
WATER_Y = -1.6   # the water lies under the floor pieces' skirts
PICTURE = 64     # pictures are PICTURE x PICTURE pixels


class Mesh:
    """One X mesh: shared vertices per flat patch, triangles, one material
    index per triangle."""

    def __init__(self, name):
        self.name = name
        self.positions, self.normals, self.uvs, self.faces, self.face_materials = [], [], [], [], []
        self.materials = []  # (name, texture, (r, g, b, a), power, specular)

    def material(self, name, texture, colour=(1.0, 1.0, 1.0, 1.0), power=0.0, specular=(0.0, 0.0, 0.0)):
        self.materials.append((name, texture, colour, power, specular))
        return len(self.materials) - 1

    def grid(self, material, origin, u_axis, v_axis, cells_u, cells_v, uv_of, height_of=None):
        """A patch origin + s u_axis + t v_axis (s, t in 0..1) of cells_u x
        cells_v quads; uv_of(point) gives its texture coordinates. The normal is
        u_axis x v_axis turned to face the viewer of a left-handed scene."""
        ux, uy, uz = u_axis
        vx, vy, vz = v_axis
        n = (vy * uz - vz * uy, vz * ux - vx * uz, vx * uy - vy * ux)
        length = math.sqrt(sum(c * c for c in n))
        n = tuple(c / length for c in n)
        first = len(self.positions)
        for j in range(cells_v + 1):
            for i in range(cells_u + 1):
                s, t = i / cells_u, j / cells_v
                p = [origin[k] + s * u_axis[k] + t * v_axis[k] for k in range(3)]
                if height_of:
                    p[1] += height_of(p)
                self.positions.append(tuple(p))
                self.normals.append(n)
                self.uvs.append(uv_of(p))
        row = cells_u + 1
        for j in range(cells_v):
            for i in range(cells_u):
                a = first + j * row + i
                b, c, d = a + 1, a + row + 1, a + row
                # Clockwise seen from the normal's side: the front face of
                # the default culling.
                self.faces += [(a, d, c), (a, c, b)]
                self.face_materials += [material, material]

    def triangle(self, material, points, uvs, outward):
        """One flat triangle, turned so that its front faces along the
        outward direction."""
        a, b, c = points
        e1 = [b[k] - a[k] for k in range(3)]
        e2 = [c[k] - a[k] for k in range(3)]
        n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        if sum(n[k] * outward[k] for k in range(3)) < 0:
            points, uvs, n = (a, c, b), (uvs[0], uvs[2], uvs[1]), [-x for x in n]
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        first = len(self.positions)
        for point, uv in zip(points, uvs):
            self.positions.append(tuple(point))
            self.normals.append(tuple(x / length for x in n))
            self.uvs.append(uv)
        self.faces.append((first, first + 1, first + 2))
        self.face_materials.append(material)

    def text(self):
        def numbers(rows):
            return ",\n".join("    " + ";".join(f"{c:.4f}" for c in r) + ";" for r in rows) + ";\n"

        def triangles(rows):
            return ",\n".join(f"    3;{a},{b},{c};" for a, b, c in rows) + ";\n"

        out = [f"  Mesh {self.name} {{\n", f"    {len(self.positions)};\n", numbers(self.positions)]
        out += [f"    {len(self.faces)};\n", triangles(self.faces)]
        out += ["    MeshNormals {\n", f"    {len(self.normals)};\n", numbers(self.normals)]
        out += [f"    {len(self.faces)};\n", triangles(self.faces), "    }\n"]
        out += ["    MeshTextureCoords {\n", f"    {len(self.uvs)};\n", numbers(self.uvs), "    }\n"]
        out += ["    MeshMaterialList {\n", f"    {len(self.materials)};\n", f"    {len(self.faces)};\n"]
        out += ["    " + ",".join(str(m) for m in self.face_materials) + ";;\n"]
        for name, texture, colour, power, specular in self.materials:
            out += [f"    Material {name} {{\n", "      " + ";".join(f"{c:.3f}" for c in colour) + ";;\n"]
            out += [f"      {power:.3f};\n", "      " + ";".join(f"{c:.3f}" for c in specular) + ";;\n"]
            out += ["      0.000;0.000;0.000;;\n", f'      TextureFilename {{ "{texture}"; }}\n', "    }\n"]
        out += ["    }\n", "  }\n"]
        return "".join(out)


def write_model(name, meshes, stage=STAGE, folder=None):
    text = "xof 0303txt 0032\n// sample stage piece, made by scripts/make_sample_field.py\n"
    text += f"Frame {stage}_{name} {{\n"
    text += "  FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n"
    text += "".join(m.text() for m in meshes) + "}\n"
    with open(os.path.join(folder or OUT, f"{stage}_{name}.x"), "w", newline="\n") as f:
        f.write(text)


def write_text(name, lines, folder=None):
    # The game's texts are CP932 with CR LF; these are ASCII.
    with open(os.path.join(folder or OUT, name), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def top_uv(p):
    return (p[0] / (2 * HALF) + 0.5, 0.5 - p[2] / (2 * HALF))


def floor_tile(mesh, material):
    """The walking surface of a tile and its four sides down to the skirt."""
    mesh.grid(material, (-HALF, 0, -HALF), (2 * HALF, 0, 0), (0, 0, 2 * HALF), 1, 1, top_uv)
    sides(mesh, material, 0.0, SKIRT)


def sides(mesh, material, top, bottom):
    h = top - bottom
    for u_axis, origin in (
        ((-2 * HALF, 0, 0), (HALF, bottom, HALF)),     # north face, facing +z
        ((2 * HALF, 0, 0), (-HALF, bottom, -HALF)),    # south face, facing -z
        ((0, 0, 2 * HALF), (HALF, bottom, -HALF)),     # east face, facing +x
        ((0, 0, -2 * HALF), (-HALF, bottom, HALF)),    # west face, facing -x
    ):
        mesh.grid(material, origin, u_axis, (0, h, 0), 1, 1,
                  lambda p, u=u_axis: ((p[0] * u[0] + p[2] * u[2]) / (4 * HALF * HALF) + 0.5, (top - p[1]) / 5))


def floor_pieces():
    a = Mesh("floor05a")
    floor_tile(a, a.material("floor_stone", "D01_floor.png", power=8.0, specular=(0.2, 0.2, 0.2)))
    write_model("05a", [a])

    b = Mesh("floor05b")
    floor_tile(b, b.material("floor_stone", "D01_floor.png", power=8.0, specular=(0.2, 0.2, 0.2)))
    # Moss over the stone, cut out by its alpha, a hair above the surface.
    moss = b.material("floor_moss", "D01_moss.png")
    b.grid(moss, (-2.0, 0.02, -2.0), (4.0, 0, 0), (0, 0, 4.0), 1, 1, lambda p: (p[0] / 4 + 0.5, 0.5 - p[2] / 4))
    write_model("05b", [b])


def wall_piece():
    w = Mesh("wall14a")
    stone = w.material("wall_stone", "D01_wall.png")
    w.grid(stone, (-HALF, WALL_TOP, -HALF), (2 * HALF, 0, 0), (0, 0, 2 * HALF), 1, 1, top_uv)
    sides(w, stone, WALL_TOP, SKIRT)
    # A glowing rune band across the top, added to what is beneath.
    rune = w.material("wall_rune", "D01_rune.png", colour=(0.6, 0.8, 1.0, 1.0))
    w.grid(rune, (-2.0, WALL_TOP + 0.02, -0.5), (4.0, 0, 0), (0, 0, 1.0), 1, 1,
           lambda p: (p[0] / 4 + 0.5, 0.5 - p[2]))
    write_model("14a", [w])


# The corridor shapes a floor asks for: their open sides (north, east, south,
# west) and the side where a straight corridor meets a room, which gets a
# stone sill across its mouth.
CORRIDORS = {
    "bg01a": ("EW", None),
    "bg01b": ("EW", "W"),
    "bg01c": ("EW", "E"),
    "bg02a": ("NS", None),
    "bg02b": ("NS", "N"),
    "bg02c": ("NS", "S"),
    "bg03a": ("ES", None),
    "bg03b": ("SW", None),
    "bg03c": ("NE", None),
    "bg03d": ("NW", None),
    "bg04a": ("NSW", None),
    "bg04b": ("NES", None),
    "bg04c": ("ESW", None),
    "bg04d": ("NEW", None),
    "bg05a": ("NESW", None),
}
ARMS = {"N": (0, 1), "E": (1, 0), "S": (0, -1), "W": (-1, 0)}
SILL = 0.4  # how deep a sill reaches into the tile


def strip(side, inner, outer, across):
    """The rectangle (x0, z0, x1, z1) between inner and outer along a side's
    arm, across wide on either side of the arm's axis."""
    dx, dz = ARMS[side]
    x0 = min(dx * inner, dx * outer) if dx else -across
    x1 = max(dx * inner, dx * outer) if dx else across
    z0 = min(dz * inner, dz * outer) if dz else -across
    z1 = max(dz * inner, dz * outer) if dz else across
    return x0, z0, x1, z1


def corridor_piece(name, open_sides, room_side):
    m = Mesh("corridor" + name[2:])
    floor_tile(m, m.material("corridor_stone", "D01_floor.png", colour=(0.8, 0.8, 0.8, 1.0)))
    # A worn path, blended over the floor: a centre square and one strip
    # for each open side.
    path = m.material("corridor_path", "D01_path.png")
    w = 1.0
    m.grid(path, (-w, 0.01, -w), (2 * w, 0, 0), (0, 0, 2 * w), 1, 1, lambda p: (p[0] / 2 + 0.5, 0.5 - p[2] / 2))
    for side in open_sides:
        x0, z0, x1, z1 = strip(side, w, HALF if side != room_side else HALF - SILL, w)
        m.grid(path, (x0, 0.01, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), 1, 1,
               lambda p: (p[0] / 2 + 0.5, 0.5 - p[2] / 2))
    if room_side:
        sill = m.material("corridor_sill", "D01_wall.png")
        x0, z0, x1, z1 = strip(room_side, HALF - SILL, HALF, HALF)
        m.grid(sill, (x0, 0.05, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), 1, 1, top_uv)
    write_model(name, [m])
    return m


def water_piece():
    m = Mesh("water01a")
    water = m.material("water_surface", "D01_water.png", colour=(0.5, 0.7, 0.9, 0.7), power=30.0,
                       specular=(0.8, 0.8, 0.8))
    m.grid(water, (0, WATER_Y, -30.0), (30.0, 0, 0), (0, 0, 30.0), 6, 6, lambda p: (p[0] / 10, -p[2] / 10))
    write_model("water01a", [m])


def noise_field(seed, size, cells):
    """Smooth value noise: a cells x cells lattice of random values,
    interpolated, wrapping so the pictures tile."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / size, y * cells / size
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        v = lambda i, j: lattice[j % cells][i % cells]
        top = v(ix, iy) * (1 - tx) + v(ix + 1, iy) * tx
        bottom = v(ix, iy + 1) * (1 - tx) + v(ix + 1, iy + 1) * tx
        return top * (1 - ty) + bottom * ty

    return at


def pictures():
    n = PICTURE
    grain = noise_field(1, n, 16)
    blot = noise_field(2, n, 4)

    def slabs(x, y, base, joint):
        # Two by two slabs with dark joints, grainy.
        edge = min(x % (n // 2), y % (n // 2))
        g = grain(x, y) * 0.25 + blot(x, y) * 0.15
        if edge < 2:
            return tuple(c * (0.5 + g) for c in joint) + (255,)
        return tuple(c * (0.8 + g) for c in base) + (255,)

    def bricks(x, y):
        row = y // 8
        shift = 8 if row % 2 else 0
        joint = y % 8 == 0 or (x + shift) % 16 == 0
        g = grain(x, y) * 0.3 + blot(x, y) * 0.2
        base = (70, 74, 90) if joint else (120, 118, 128)
        return tuple(c * (0.75 + g) for c in base) + (255,)

    def moss(x, y):
        a = blot(x, y) * 1.6 - 0.55 + grain(x, y) * 0.3
        return (60, 110, 50, 255 if a > 0.5 else 0)  # cut out, for alpha testing

    def rune(x, y):
        v = abs(math.sin(x * math.pi * 3 / n)) * (1 - abs(y - n / 2) / (n / 2))
        return (110 * v, 180 * v, 255 * v, 255)

    def path(x, y):
        # Worn earth, tiling, denser in patches.
        return (90, 80, 64, 110 + 90 * blot(x, y) + 40 * grain(x, y))

    def water(x, y):
        w = 0.5 + 0.5 * math.sin((x + y) * 2 * math.pi / n * 2) * 0.3 + grain(x, y) * 0.2
        return (40 * w, 90 * w, 150 * w, 170)

    def water_normal(x, y):
        # Ripples as a tangent-space normal map: two crossing sine waves.
        k = 2 * math.pi / n * 3
        dx = 0.35 * math.cos(x * k) * math.cos(y * k * 0.5)
        dy = -0.35 * math.sin(x * k) * math.sin(y * k * 0.5) * 0.5
        dz = 1.0
        length = math.sqrt(dx * dx + dy * dy + dz * dz)
        return tuple((c / length * 0.5 + 0.5) * 255 for c in (dx, dy, dz)) + (255,)

    for name, pixel in (
        ("D01_floor.png", lambda x, y: slabs(x, y, (150, 140, 120), (60, 56, 50))),
        ("D01_wall.png", bricks),
        ("D01_moss.png", moss),
        ("D01_rune.png", rune),
        ("D01_path.png", path),
        ("D01_water.png", water),
        ("D01_water_n.png", water_normal),
    ):
        sample_png.write_png(os.path.join(OUT, name), n, n, pixel)


def extensions():
    solid = ["@caster 1", "@receiver 1"]
    write_text(f"{STAGE}_05a.txt", ["// stone floor", "@material floor_stone", "@blend copy", "@caster 0",
                                    "@receiver 1"])
    write_text(f"{STAGE}_05b.txt", ["// stone floor with moss cut out by its alpha",
                                    "@material floor_stone", "@blend copy", "@caster 0", "@receiver 1",
                                    "@material floor_moss", "@blend copya", "@caster 0", "@receiver 1",
                                    "@zbias 1"])
    write_text(f"{STAGE}_14a.txt", ["// a solid block of wall with a glowing rune on top",
                                    "@material wall_stone", "@blend copy"] + solid +
               ["@material wall_rune", "@blend add", "@zwrite false", "@caster 0", "@receiver 0",
                "@fog_disable"])
    for name, (_, room_side) in CORRIDORS.items():
        sill = ["@material corridor_sill", "@blend copy", "@caster 1", "@receiver 1"] if room_side else []
        write_text(f"{STAGE}_{name}.txt", ["// corridor floor with a worn path blended over it",
                                           "@material corridor_stone", "@blend copy", "@caster 0",
                                           "@receiver 1", "@material corridor_path", "@blend alpha",
                                           "@zwrite false", "@caster 0", "@receiver 1"] + sill)
    write_text(f"{STAGE}_water01a.txt", ["// the water beneath the floor: waves from a normal map",
                                         "@texture D01_water.png", "@blend alpha", "@water 0.06 0.02",
                                         "@normalmap D01_water_n.png 0.5", "@zwrite false", "@caster 0",
                                         "@receiver 0"])


def definition():
    write_text(f"{STAGE}_env.txt", [
        "// stage D01: a stone hall over dark water",
        "@bg_color 12 16 28",
        "// target x y z, azimuth and elevation in degrees, distance",
        "@camera 0 0 0 0 50 70",
        "@camera_axis 0 360",
        "@camera_angle 30 70",
        "@camera_zoom 40 120",
        "@camera_speed 4 4 4 6 6 6",
        "// field of view in degrees, near, far",
        "@perspective 25 1 1000",
        "// a warm light from high in the south-east: the direction the light",
        "// travels, so a negative elevation shines down",
        "@light 255 240 215 135 -55",
        "@ambient 70 74 96",
        "@specular",
        "// fog from 90 to 260 units, the colour of the background",
        "@fog 90 260 12 16 28",
        "@shadow 0.5 0.5 0.1",
        "@shadowmap 0.6 0.01",
        "@glare 0.3 0 0.06 4 2",
    ])


# The training field: an L-shaped yard, its inner corner at (YARD_INNER,
# YARD_INNER), the arms reaching from YARD_OUTER to -YARD_OUTER, the origin
# (where a scene puts its walker first) inside it; a rim of
# RIM_WIDTH stands RIM_HEIGHT high around it. Its way mesh is the yard itself,
# so a walker keeps off the rim by its own radius; it is named after the
# field ("TR01_fieldwayB.x"), as the scene that shows the field looks for it.
TRAINING = "TR01"
YARD_OUTER = -20.0
YARD_INNER = 4.0
YARD_FAR = 20.0
RIM_WIDTH = 1.0
RIM_HEIGHT = 1.0
# The walker's cells: 32 x 64 pixels standing on their bottom middle.
WALKER_W, WALKER_H = 32, 64


def yard_rectangles():
    """The yard as three rectangles (x0, z0, x1, z1) that meet edge to edge:
    the corner square and the two arms."""
    o, i, f = YARD_OUTER, YARD_INNER, YARD_FAR
    return [(o, o, i, i), (i, o, f, i), (o, i, i, f)]


def yard_uv(p):
    return (p[0] / 5.0, -p[2] / 5.0)


def training_field(folder):
    ground = Mesh("yard")
    grass = ground.material("yard_ground", f"{TRAINING}_ground.png", power=4.0, specular=(0.1, 0.1, 0.1))
    for x0, z0, x1, z1 in yard_rectangles():
        ground.grid(grass, (x0, 0, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), 1, 1, yard_uv)
    # The rim: blocks outside the yard's outline, their tops and the sides
    # that face the yard.
    rim = ground.material("yard_rim", f"{TRAINING}_rim.png")
    o, i, f, w, h = YARD_OUTER, YARD_INNER, YARD_FAR, RIM_WIDTH, RIM_HEIGHT
    blocks = [(o - w, o - w, f + w, o), (f, o, f + w, i + w), (i, i, f + w, i + w), (i, i + w, i + w, f + w),
              (o - w, f, i + w, f + w), (o - w, o, o, f)]
    for x0, z0, x1, z1 in blocks:
        ground.grid(rim, (x0, h, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), 1, 1, yard_uv)
        for u_axis, origin in (((x0 - x1, 0, 0), (x1, 0, z1)), ((x1 - x0, 0, 0), (x0, 0, z0)),
                               ((0, 0, z1 - z0), (x1, 0, z0)), ((0, 0, z0 - z1), (x0, 0, z1))):
            ground.grid(rim, origin, u_axis, (0, h, 0), 1, 1,
                        lambda p, u=u_axis: ((p[0] * u[0] + p[2] * u[2]) / 25.0, (h - p[1]) / 5.0))
    write_model("field", [ground], TRAINING, folder)

    way = Mesh("way")
    walk = way.material("way", f"{TRAINING}_ground.png")
    for x0, z0, x1, z1 in yard_rectangles():
        way.grid(walk, (x0, 0, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), 1, 1, yard_uv)
    write_model("fieldwayB", [way], TRAINING, folder)

    n = PICTURE
    grain = noise_field(3, n, 16)
    sample_png.write_png(os.path.join(folder, f"{TRAINING}_ground.png"), n, n,
                         lambda x, y: (70 + 40 * grain(x, y), 110 + 50 * grain(x, y), 60, 255))
    sample_png.write_png(os.path.join(folder, f"{TRAINING}_rim.png"), n, n,
                         lambda x, y: tuple(c * (0.8 + 0.4 * grain(x, y)) for c in (150, 120, 90)) + (255,))
    training_sign(folder, grain)
    write_text(f"{TRAINING}_field.txt", ["// the training yard: grass and its rim",
                                         "@material yard_ground", "@blend copy", "@caster 0", "@receiver 1",
                                         "@material yard_rim", "@blend copy", "@caster 1", "@receiver 1"], folder)
    write_text(f"{TRAINING}_field_env.txt", [
        "// the training field: an open yard in daylight",
        "@bg_color 120 160 210",
        "// target x y z, azimuth and elevation in degrees, distance",
        "@camera 0 0 0 270 40 60",
        "@camera_axis 0 360",
        "@camera_angle 10 80",
        "@camera_zoom 20 150",
        "@camera_speed 4 4 4 6 6 6",
        "@perspective 30 1 1000",
        "@light 255 250 240 120 -60",
        "@ambient 90 96 110",
        "@fog 120 300 120 160 210",
    ], folder)


# The plank that says how to leave the field: a board lying on the grass,
# SIGN_W units along z by SIGN_D along x, centred on its origin. The field's
# camera looks along +x (+z to its right), so its writing runs along +z with
# its tops towards -x; the story puts it just in front of the walker.
SIGN_TEXT = "右クリックかEscキーで訓練場を出ます"
SIGN_W, SIGN_D = 14.0, 2.4
SIGN_PX_W, SIGN_PX_H = 1024, 128


def training_sign(folder, grain):
    sign = Mesh("sign")
    board = sign.material("sign_board", f"{TRAINING}_sign.png")
    sign.grid(board, (SIGN_D / 2, 0.02, -SIGN_W / 2), (0, 0, SIGN_W), (-SIGN_D, 0, 0), 1, 1,
              lambda p: ((p[2] + SIGN_W / 2) / SIGN_W, (p[0] + SIGN_D / 2) / SIGN_D))
    write_model("sign", [sign], TRAINING, folder)
    # The largest size whose line fits inside the board's rim.
    text, size = Text(), 80
    mask = text.mask(SIGN_TEXT, size)
    while mask and mask[0] > SIGN_PX_W - 48 and size > 8:
        size -= 4
        mask = text.mask(SIGN_TEXT, size)
    letters = ink_rows(mask, (SIGN_PX_W - mask[0]) // 2, (SIGN_PX_H - mask[1]) // 2, SIGN_PX_W, SIGN_PX_H) \
        if mask else {}

    def row(y):
        out = []
        for x in range(SIGN_PX_W):
            edge = min(x, y, SIGN_PX_W - 1 - x, SIGN_PX_H - 1 - y)
            wood = 0.85 + 0.3 * grain(x % PICTURE, (y * 3) % PICTURE)
            out += (60, 40, 25, 255) if edge < 6 else (min(255, 170 * wood), min(255, 125 * wood), 70 * wood, 255)
        for x, c in letters.get(y, ()):
            i = 4 * x
            out[i:i + 3] = [v + (250 - v) * c for v in out[i:i + 3]]
        return out

    sample_png.write_rows(os.path.join(folder, f"{TRAINING}_sign.png"), SIGN_PX_W, SIGN_PX_H, row)
    write_text(f"{TRAINING}_sign.txt", ["// the plank that says how to leave the field", "@material sign_board",
                                        "@blend copy", "@caster 0", "@receiver 1"], folder)


# The walker's poses, one sheet row each: standing, the two running frames,
# then the poses of the effect test scene's actions.
STAND, RUN_A, RUN_B, STRIKE, CAST, HURT, GUARD, LYING, HOP = range(9)
POSES = 9


def walker_pixel(direction, pose, x, y):
    """A small figure in a red tunic seen from one of eight directions
    (0 its back, 4 its front, counted clockwise seen from above): standing,
    running (its legs swing), striking (a sword held out), casting (arms up
    under a glow), hurt (flushed, bent), guarding (a shield before it), lying
    down, or in the air."""
    cx = WALKER_W / 2
    if pose == LYING:
        # Flat on the ground: the head at one side, the body along the bottom.
        if ((x + 0.5 - 7) / 6) ** 2 + ((y + 0.5 - 57) / 6) ** 2 <= 1:
            return (80, 50, 30, 255)
        if 53 <= y < 62 and 12 <= x < 30:
            return (200, 50, 40, 255) if x < 23 else (60, 60, 90, 255)
        return (0, 0, 0, 0)
    lift = 10 if pose == HOP else 0
    y += lift
    face = math.sin(direction * math.pi / 4)  # where its face turns, left to right
    front = -math.cos(direction * math.pi / 4)  # 1 facing the viewer
    bend = 3 if pose == HURT else 0
    if pose == CAST and ((x + 0.5 - cx) / 12) ** 2 + ((y + 0.5 - 4) / 5) ** 2 <= 1:
        return (150, 220, 255, 200)  # the glow over the raised hands
    if ((x + 0.5 - cx - bend) / 7) ** 2 + ((y + 0.5 - 14 - bend) / 7) ** 2 <= 1:  # head
        if front > -0.5 and ((x + 0.5 - cx - bend - 4 * face) / 4) ** 2 + ((y + 0.5 - 15 - bend) / 4) ** 2 <= 1:
            return (255, 150, 130, 255) if pose == HURT else (240, 200, 160, 255)
        return (80, 50, 30, 255)
    if pose == STRIKE and 26 <= y < 29 and (x >= cx + 6 if face >= 0 else x < cx - 6):  # the sword held out
        return (220, 220, 230, 255)
    if pose == CAST and 6 <= y < 22 and abs(abs(x + 0.5 - cx) - 7) <= 1.5:  # arms up
        return (240, 200, 160, 255)
    if pose == GUARD and 22 <= y < 42 and abs(x + 0.5 - cx - 6 * face) <= 6:  # the shield
        return (90, 110, 170, 255)
    if 21 <= y < 44 and abs(x + 0.5 - cx) <= 8 - (y - 21) * 0.1:  # tunic
        return (200, 50, 40, 255)
    swing = (3 if pose == RUN_A else -3 if pose == RUN_B else 0)
    for side, sign in ((-3, 1), (3, -1)):
        if 44 <= y < 62 and abs(x + 0.5 - (cx + side + sign * swing * (y - 44) / 18)) <= 2:
            return (60, 60, 90, 255)
    return (0, 0, 0, 0)


# The effect test scene's ten actions (Shift and 1 to 9, 0): each a motion
# per direction, made of poses, and its frame time in milliseconds.
ACTIONS = [
    ("ATTACK0", 120, [STAND, STRIKE, STRIKE, STAND]),
    ("ATTACK10", 90, [STRIKE, STAND, STRIKE, STRIKE, STAND]),
    ("CAST0", 150, [CAST, CAST, STAND]),
    ("CAST1", 150, [CAST, STAND, CAST, CAST, STAND]),
    ("DAMAGE", 120, [HURT, HURT, STAND]),
    ("DEFENSE", 200, [GUARD, GUARD, STAND]),
    ("JUMP0", 100, [HOP, HOP, STAND]),
    ("JUMP1", 100, [HOP, STAND, HOP, STAND]),
    ("FAINT", 200, [HURT, LYING, LYING, LYING]),
    ("BASIC", 150, [STAND, RUN_A, STAND]),
]


def training_walker(folder):
    """STAND_0..7 (one frame each), RUN_0..7 (two frames each) and the ten
    actions of the effect test scene in every direction, on a 256 x 576
    sheet: column d is direction d, row r pose r."""
    cells, animations, places = [], [], {}

    def frame(d, pose):
        return 1 + d * POSES + pose

    for d in range(8):
        for pose in range(POSES):
            cells.append((frame(d, pose), d * WALKER_W, pose * WALKER_H))
            places[(d, pose)] = (d, pose)
        animations.append(("STAND_%d" % d, "s500p%d" % frame(d, STAND)))
        animations.append(("RUN_%d" % d, "s120p%d-%d" % (frame(d, RUN_A), frame(d, RUN_B))))
        for name, ms, poses in ACTIONS:
            animations.append(("%s_%d" % (name, d), "s%dp%s" % (ms, ",".join(str(frame(d, p)) for p in poses))))

    def sheet(x, y):
        at = places.get((x // WALKER_W, y // WALKER_H))
        return walker_pixel(at[0], at[1], x % WALKER_W, y % WALKER_H) if at else (0, 0, 0, 0)

    name = f"{TRAINING}_walker"
    sample_png.write_png(os.path.join(folder, name + ".png"), 8 * WALKER_W, POSES * WALKER_H, sheet)
    with open(os.path.join(folder, name + ".spr"), "wb") as f:
        f.write(spa4(name + ".png", cells, animations, (WALKER_W, WALKER_H), (-WALKER_W // 2, -WALKER_H)))


def effect_rock(folder, name, material, seed, comment, squash=1.0):
    """A rock of rough stone 2 units across (squash times as tall) resting on
    its base, its picture and extension beside it, as the effect models
    "effect\\<name>" load it."""
    rock = Mesh(name + "_rock")
    stone = rock.material(material, name + ".png", (0.85, 0.8, 0.75, 1.0))
    lump = noise_field(seed, 64, 4)

    def bulge(p):
        return 0.15 * (lump(p[0] * 9 + 32, p[2] * 9 + 32) - 0.5)

    def uv(p):
        return ((p[0] + p[2]) / 4 + 0.5, 1 - p[1] / (2 * squash))

    # Six faces of a cube, each a 3 x 3 grid, pushed in and out a little.
    h = 2 * squash
    faces = [((-1, h, -1), (2, 0, 0), (0, 0, 2)), ((-1, 0, -1), (0, 0, 2), (2, 0, 0)),
             ((-1, 0, -1), (2, 0, 0), (0, h, 0)), ((1, 0, 1), (-2, 0, 0), (0, h, 0)),
             ((-1, 0, 1), (0, 0, -2), (0, h, 0)), ((1, 0, -1), (0, 0, 2), (0, h, 0))]
    for origin, u_axis, v_axis in faces:
        rock.grid(stone, origin, u_axis, v_axis, 3, 3, uv, bulge)
    write_model("rock", [rock], name, folder)
    os.replace(os.path.join(folder, name + "_rock.x"), os.path.join(folder, name + ".x"))
    n = 32
    sample_png.write_png(os.path.join(folder, name + ".png"), n, n,
                         lambda x, y: tuple(int(c * (0.7 + 0.3 * lump(x * 2, y * 2))) for c in (150, 140, 128)) + (255,))
    write_text(name + ".txt", ["// " + comment, "@material " + material, "@blend copy",
                               "@caster 1", "@receiver 1"], folder)


def effect_boulder(folder):
    """The falling strike's stand-in model "effect\\obj033": a boulder of
    rough stone 2 units across resting on its base, its extension beside it."""
    effect_rock(folder, "obj033", "boulder_stone", 33, "the falling strike's boulder")


def space_stones(folder):
    """The rocks the boss moves throw up, "effect\\space_stone01" (a lump)
    and "effect\\space_stone02" (a flatter slab)."""
    effect_rock(folder, "space_stone01", "space_stone01_rock", 101, "a rock the boss moves throw up")
    effect_rock(folder, "space_stone02", "space_stone02_rock", 102, "a flat rock the boss moves throw up", 0.6)


def ice_mountain(folder):
    """The iceberg's stand-in model "ice04": a cluster of seven four-sided
    crystal spires on the floor, the middle one 60 units tall, 70 across in
    all, pale and half see-through. The ice shines by itself (no light of
    the floor shades it, a dark floor's neither) through a picture whose
    alpha lets the floor show, blended over what is behind it and writing no
    depth, and casts no shadow."""
    ice = Mesh("ice04_spires")
    crystal = ice.material("ice04_crystal", "ice04.png", (0.75, 0.85, 1.0, 0.8), 20.0, (0.6, 0.6, 0.7))
    spires = [(0.0, 0.0, 14.0, 60.0, 0.3)]
    for i in range(6):
        a = i * math.pi / 3 + 0.4
        spires.append((18 * math.cos(a), 18 * math.sin(a), 7.0 + (i % 3), 24.0 + 6 * (i % 3), a))
    for cx, cz, half, height, turn in spires:
        apex = (cx, height, cz)
        corners = [(cx + half * math.cos(turn + k * math.pi / 2), 0.0, cz + half * math.sin(turn + k * math.pi / 2))
                   for k in range(4)]
        for k in range(4):
            a, b = corners[k], corners[(k + 1) % 4]
            mid = ((a[0] + b[0]) / 2 - cx, 0.3 * half, (a[2] + b[2]) / 2 - cz)
            ice.triangle(crystal, (a, b, apex), ((0, 1), (1, 1), (0.5, 0)), mid)
    write_model("spires", [ice], "ice04", folder)
    os.replace(os.path.join(folder, "ice04_spires.x"), os.path.join(folder, "ice04.x"))
    frost = noise_field(4, 64, 8)
    sample_png.write_png(os.path.join(folder, "ice04.png"), 64, 64,
                         lambda x, y: tuple(int(c * (0.75 + 0.25 * frost(x, y))) for c in (210, 230, 255)) +
                         (int(255 * (0.45 + 0.3 * frost(x, y))),))
    write_text("ice04.txt", ["// the iceberg's ice", "@material ice04_crystal", "@blend alpha", "@zwrite false",
                             "@light_disable", "@caster 0"], folder)


def tornado(folder):
    """The tempest's stand-in model "eftest_tornad": a twisted funnel of wind
    60 units tall, 6 across at the floor and 44 at the top, open at both
    ends, drawn see-through."""
    wind = Mesh("eftest_tornad_funnel")
    streaks = wind.material("eftest_tornad_wind", "eftest_tornad.png", (0.9, 0.9, 0.85, 0.7))
    segments, rings, height = 24, 8, 60.0

    def point(i, j):
        t = j / rings
        r = 3 + 19 * t * t
        a = 2 * math.pi * i / segments + 1.2 * t * math.pi
        return (r * math.cos(a), height * t, r * math.sin(a))

    for j in range(rings):
        for i in range(segments):
            a, b, c, d = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
            u0, u1, v0, v1 = i / segments, (i + 1) / segments, 1 - j / rings, 1 - (j + 1) / rings
            out = ((a[0] + c[0]) / 2, 0.0, (a[2] + c[2]) / 2)
            wind.triangle(streaks, (a, b, c), ((u0, v0), (u1, v0), (u1, v1)), out)
            wind.triangle(streaks, (a, c, d), ((u0, v0), (u1, v1), (u0, v1)), out)
    write_model("funnel", [wind], "eftest_tornad", folder)
    os.replace(os.path.join(folder, "eftest_tornad_funnel.x"), os.path.join(folder, "eftest_tornad.x"))
    swirl = noise_field(5, 64, 8)
    sample_png.write_png(os.path.join(folder, "eftest_tornad.png"), 64, 64,
                         lambda x, y: (200, 200, 190, int(255 * (0.4 + 0.6 * swirl(x * 4 % 64, y)))))
    write_text("eftest_tornad.txt", ["// the tempest's tornado", "@material eftest_tornad_wind", "@blend alpha"],
               folder)


def fresh_folder(folder):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):  # nothing stale stays behind
        os.remove(os.path.join(folder, name))


def main():
    global OUT
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    OUT = os.path.join(root, "mesh", "map", STAGE)
    fresh_folder(OUT)
    floor_pieces()
    wall_piece()
    for name, (open_sides, room_side) in CORRIDORS.items():
        corridor_piece(name, open_sides, room_side)
    water_piece()
    pictures()
    extensions()
    definition()
    training = os.path.join(root, "mesh", "map", TRAINING)
    fresh_folder(training)
    training_field(training)
    boulder = os.path.join(root, "mesh", "effect")
    fresh_folder(boulder)
    effect_boulder(boulder)
    space_stones(boulder)
    ice_mountain(boulder)
    tornado(boulder)
    walker = os.path.join(root, "sprite", TRAINING)
    fresh_folder(walker)
    training_walker(walker)


if __name__ == "__main__":
    main()
