#!/usr/bin/env python3
"""Makes the sample game's Live2D model "sora" into a folder, by default the
"model" folder of the packed sample, and the same rig again as Velinda's
Live2D stand "s_velinda01" (a stand's model folder and settings file take the
stand's name): its settings (sora.model3.json), a
stand-in model file, one texture sheet, the idle motions (a slow sway and a
blink), a nod, a smile expression, a pose of two arms (down and raised, only
one shown at a time) and a physics file for the hair. The model is not drawn
(the model core is closed): its parameters move, and the story's log shows
its motions starting. The output depends on nothing but this script."""
import json
import math
import os
import sys

import sample_png


def curve(param, points, kind=0):
    """One parameter curve through (time, value) points with linear (0) or
    stepped (2) segments."""
    segs = [points[0][0], points[0][1]]
    for t, v in points[1:]:
        segs += [kind, t, v]
    return {"Target": "Parameter", "Id": param, "Segments": segs}


def bezier_wave(param, duration, amplitude):
    """A smooth swing out and back: two bezier segments."""
    h = duration / 2
    return {"Target": "Parameter", "Id": param,
            "Segments": [0, 0, 1, h / 3, amplitude, 2 * h / 3, amplitude, h, amplitude,
                         1, h + h / 3, amplitude, h + 2 * h / 3, 0, duration, 0]}


def motion(duration, curves, fade_in=0.5, fade_out=0.5, loop=False):
    segments = points = 0
    for c in curves:
        s = c["Segments"]
        points += 1
        i = 2
        while i < len(s):
            n = 3 if s[i] == 1 else 1
            segments += 1
            points += n
            i += 1 + 2 * n
    return {"Version": 3,
            "Meta": {"Duration": duration, "Fps": 30.0, "Loop": loop, "AreBeziersRestricted": True,
                     "CurveCount": len(curves), "TotalSegmentCount": segments, "TotalPointCount": points,
                     "UserDataCount": 0, "TotalUserDataSize": 0, "FadeInTime": fade_in, "FadeOutTime": fade_out},
            "Curves": curves}


def write_json(path, data):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def texture_pixel(x, y):
    """A sheet of soft colour patches: the parts' atlas."""
    cell = (x // 64) + (y // 64) * 4
    shade = 200 + 40 * math.sin((x + y) / 20.0)
    return (shade - 20 * (cell % 3), 180 + 10 * (cell % 5), 160 + 15 * (cell % 4), 255)


def write_model(out, name):
    folder = os.path.join(out, name)
    for sub in ("", "motions", "expressions", "sora.256"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    eyes_open = [curve("ParamEyeLOpen", [(0, 1), (4, 1)]), curve("ParamEyeROpen", [(0, 1), (4, 1)])]
    write_json(os.path.join(folder, "motions", "idle_sway.motion3.json"),
               motion(4.0, [bezier_wave("ParamAngleX", 4.0, 10), bezier_wave("ParamBodyAngleX", 4.0, 3),
                            curve("PartArmA", [(0, 1), (4, 1)], 2), curve("PartArmB", [(0, 0), (4, 0)], 2)]
                      + eyes_open))
    write_json(os.path.join(folder, "motions", "idle_blink.motion3.json"),
               motion(3.0, [curve("ParamEyeLOpen", [(0, 1), (1.4, 1), (1.5, 0), (1.6, 1), (3, 1)]),
                            curve("ParamEyeROpen", [(0, 1), (1.4, 1), (1.5, 0), (1.6, 1), (3, 1)]),
                            curve("ParamMouthForm", [(0, 0.2), (3, 0.2)])]))
    write_json(os.path.join(folder, "motions", "nod.motion3.json"),
               motion(1.6, [bezier_wave("ParamAngleY", 1.6, -20),
                            curve("PartArmA", [(0, 0), (1.6, 0)], 2), curve("PartArmB", [(0, 1), (1.6, 1)], 2)]
                      + [curve("ParamEyeLOpen", [(0, 1), (1.6, 1)]), curve("ParamEyeROpen", [(0, 1), (1.6, 1)])],
                      fade_in=0.3, fade_out=0.3))
    write_json(os.path.join(folder, "expressions", "smile.exp3.json"),
               {"Type": "Live2D Expression", "FadeInTime": 0.5, "FadeOutTime": 0.5,
                "Parameters": [{"Id": "ParamMouthForm", "Value": 1, "Blend": "Add"},
                               {"Id": "ParamEyeLSmile", "Value": 1, "Blend": "Add"},
                               {"Id": "ParamEyeRSmile", "Value": 1, "Blend": "Add"}]})
    write_json(os.path.join(folder, "sora.pose3.json"),
               {"Type": "Live2D Pose", "FadeInTime": 0.5,
                "Groups": [[{"Id": "PartArmA", "Link": ["PartHandA"]}, {"Id": "PartArmB", "Link": ["PartHandB"]}]]})
    write_json(os.path.join(folder, "sora.physics3.json"),
               {"Version": 3, "Meta": {"PhysicsSettingCount": 1, "TotalInputCount": 2, "TotalOutputCount": 1,
                                       "VertexCount": 2, "EffectiveForces": {"Gravity": {"X": 0, "Y": -1},
                                                                             "Wind": {"X": 0, "Y": 0}}},
                "PhysicsSettings": [{"Id": "HairFront",
                                     "Input": [{"Source": {"Target": "Parameter", "Id": "ParamAngleX"}, "Weight": 60,
                                                "Type": "X", "Reflect": False},
                                               {"Source": {"Target": "Parameter", "Id": "ParamAngleZ"}, "Weight": 60,
                                                "Type": "Angle", "Reflect": False}],
                                     "Output": [{"Destination": {"Target": "Parameter", "Id": "ParamHairFront"},
                                                 "VertexIndex": 1, "Scale": 1.5, "Weight": 100, "Type": "Angle",
                                                 "Reflect": False}],
                                     "Vertices": [{"Position": {"X": 0, "Y": 0}, "Mobility": 1, "Delay": 1,
                                                   "Acceleration": 1, "Radius": 0},
                                                  {"Position": {"X": 0, "Y": 3}, "Mobility": 0.95, "Delay": 0.9,
                                                   "Acceleration": 1.5, "Radius": 3}],
                                     "Normalization": {"Position": {"Minimum": -10, "Default": 0, "Maximum": 10},
                                                       "Angle": {"Minimum": -10, "Default": 0, "Maximum": 10}}}]})
    with open(os.path.join(folder, name + ".moc3"), "wb") as f:
        f.write(b"MOC3 stand-in of the sample's model: the model core is not available\n")
    sample_png.write_png(os.path.join(folder, "sora.256", "texture_00.png"), 256, 256, texture_pixel)
    write_json(os.path.join(folder, name + ".model3.json"),
               {"Version": 3,
                "FileReferences": {
                    "Moc": name + ".moc3", "Textures": ["sora.256/texture_00.png"],
                    "Physics": "sora.physics3.json", "Pose": "sora.pose3.json",
                    "Expressions": [{"Name": "smile", "File": "expressions/smile.exp3.json", "PartsNo": 0}],
                    "Motions": {
                        "Idle": [{"File": "motions/idle_sway.motion3.json", "Memo": "sways and blinks"},
                                 {"File": "motions/idle_blink.motion3.json", "BreathWeight": 0.5}],
                        "Nod": [{"File": "motions/nod.motion3.json", "FadeInTime": 0.3, "FadeOutTime": 0.3,
                                 "Memo": "nods once"}]},
                    "Layout": {"CenterX": 0, "CenterY": 0, "Width": 2}},
                "Groups": [{"Target": "Parameter", "Name": "EyeBlink", "Ids": ["ParamEyeLOpen", "ParamEyeROpen"]},
                           {"Target": "Parameter", "Name": "LipSync", "Ids": ["ParamMouthOpenY"]}],
                "HitAreas": [{"Id": "HitAreaHead", "Name": "Head"}]})


def main(out):
    for name in ("sora", "s_velinda01"):
        write_model(out, name)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sample", "model"))
