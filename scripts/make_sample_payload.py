#!/usr/bin/env python3
"""Writes the sample payload under payload/data: ten default shrine overlays
in the game's relaxed JSON style, each already carrying the bonus-marker
entity, and forty small placeholder marker assets. A release replaces the
assets (and, where the mod changes them, the overlays) with the real ones."""
import hashlib
import pathlib

ROWS = [
    ("shrine_armor", "armor", "armorn0", "armoro0", "armor"),
    ("shrine_combat", "combat", "combatn", "combato", "combat"),
    ("shrine_resist_lightning", "lightres", "lresisn", "lresiso", "resist_lightning"),
    ("shrine_resist_fire", "fireres", "fresisn", "fresiso", "resist_fire"),
    ("shrine_resist_cold", "coldres", "cresisn", "cresiso", "resist_cold"),
    ("shrine_resist_poison", "poisonres", "presisn", "presiso", "resist_poison"),
    ("shrine_skill", "skill", "skilln0", "skillo0", "skill"),
    ("shrine_mana_regen", "manaregen", "manargn", "manargo", "mana_regen"),
    ("shrine_stamina", "stamina", "staminn", "stamino", "stamina"),
    ("shrine_experience", "experience", "experin", "experio", "experience"),
]

OVERLAY = """// {name}: the shrine's own model and glow, and the Quillmere caption marker
// above it (bonus variant, as the installer expects of a default overlay).
{{
    "type": "ObjectDefinition",
    "name": "{name}",
    "dependencies": {{
        "particles": [
            {{ "path": "data/hd/vfx/particles/objects/shrines/shrine_glow_{short}.particles" }},
            {{ "path": "data/hd/status_markers/particles/{bonus}.particles" }},
        ],
        "models": [
            {{ "path": "data/hd/env/model/objects/shrines/{name}.model" }},
        ],
        "skeletons": [
            {{ "path": "data/hd/env/model/objects/shrines/{name}.skeleton" }},
        ],
        "animations": [
            {{ "path": "data/hd/env/model/objects/shrines/{name}_idle.animation" }},
        ],
        "textures": [
            {{ "path": "data/hd/env/model/objects/shrines/{name}_albedo.texture" }},
            {{ "path": "data/hd/env/model/objects/shrines/{name}_normal.texture" }},
            {{ "path": "data/hd/status_markers/textures/{bonus}.texture" }},
        ],
        "physics": [],
        "json": [
            {{ "path": "data/hd/overlays/common/shrine_base.json" }},
        ],
        "variantdata": [],
        "objecteffects": [],
        "other": [],
    }},
    "entities": [
        {{
            "type": "Entity",
            "name": "entity_root",
            "id": {root_id},
            "components": [
                {{
                    "type": "TransformDefinitionComponent",
                    "name": "component_transform1",
                    "position": {{ "x": 0.0, "y": 0.0, "z": 0.0 }},
                    "orientation": {{ "x": 0.0, "y": 0.0, "z": 0.0, "w": 1.0 }},
                    "scale": {{ "x": 1.0, "y": 1.0, "z": 1.0 }},
                    "inheritOnlyPosition": false,
                }},
                {{
                    "type": "ModelDefinitionComponent",
                    "name": "component_model1",
                    "filename": "data/hd/env/model/objects/shrines/{name}.model",
                    "visibleLayers": 1073741823,
                    "lightMask": 19,
                    "shadowMask": 1,
                    "ghostShadows": false,
                    "floorModel": false,
                    "terrainBlendEnableYUpBlend": false,
                    "terrainBlendMode": 1,
                }},
            ],
        }},
        {{
            "type": "Entity",
            "name": "entity_glow",
            "id": {glow_id},
            "components": [
                {{
                    "type": "VfxDefinitionComponent",
                    "name": "entity_glow_VfxDefinition",
                    "filename": "data/hd/vfx/particles/objects/shrines/shrine_glow_{short}.particles",
                    "hardKillOnDestroy": false,
                }},
            ],
        }},
        /* Quillmere caption marker; the installer owns this entity. */
        {{
            "type": "Entity",
            "name": "quillmere_{key}",
            "id": {marker_id},
            "components": [
                {{
                    "type": "VfxDefinitionComponent",
                    "name": "quillmere_{key}_VfxDefinition",
                    "filename": "data/hd/status_markers/particles/{bonus}.particles",
                    "hardKillOnDestroy": false,
                }},
                {{
                    "type": "TransformDefinitionComponent",
                    "name": "quillmere_{key}_Transform",
                    "position": {{ "x": 0, "y": 10.2, "z": 0 }},
                    "orientation": {{ "x": 0, "y": 0, "z": 0, "w": 1 }},
                    "scale": {{ "x": 1, "y": 1, "z": 1 }},
                    "inheritOnlyPosition": false,
                }},
            ],
        }},
    ],
}}
"""


def placeholder(kind: str, marker: str) -> bytes:
    """A small deterministic binary that says what it stands for."""
    header = f"QUILLMERE SAMPLE {kind} {marker}\n".encode()
    body = b""
    seed = hashlib.sha256(header).digest()
    while len(body) < 512:
        seed = hashlib.sha256(seed).digest()
        body += seed
    return header + body[:512]


def main() -> None:
    data = pathlib.Path(__file__).resolve().parent.parent / "payload" / "data" / "hd"
    overlays = data / "overlays" / "common"
    overlays.mkdir(parents=True, exist_ok=True)
    for i, (name, key, plain, bonus, short) in enumerate(ROWS):
        text = OVERLAY.format(name=name, key=key, bonus=bonus, short=short,
                              root_id=1079187010 + i, glow_id=2155316100 + i, marker_id=3108000000 + 100 * i)
        (overlays / f"{name}.json").write_text(text, encoding="utf-8", newline="\n")
        for marker in (plain, bonus):
            for kind, folder, ext in (("particles", "particles", ".particles"), ("texture", "textures", ".texture")):
                target = data / "status_markers" / folder / f"{marker}{ext}"
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(placeholder(kind, marker))


if __name__ == "__main__":
    main()
