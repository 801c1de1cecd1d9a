// The effect catalogue (what each number builds, as the ledger test holds
// it) names some bodies by placeholders: "SpawnEffect" and the first number
// that calls them, or a verb and the thing made ("CreateRailgun"). Each row
// here gives the function that builds one; the ledger test reads the
// catalogue through them, and the effect gallery captions its cells with
// them. A family that builds a placeholder's function adds its row.
#pragma once

#include <string_view>

struct CatalogueName {
  const char* placeholder;
  const char* function;
};

// In the placeholders' byte order, so a look-up can halve the table.
inline constexpr CatalogueName kCatalogueNames[] = {
    {"CreateRailgun", "SpawnRailgun"},
    {"SpawnEffect130", "SpawnUpperSparks"},
    {"SpawnEffect132", "SpawnUpperSparksWide"},
    {"SpawnEffect134", "SpawnStoneUpper"},
    {"SpawnEffect135", "SpawnSideSmokeSparks"},
    {"SpawnEffect136", "SpawnThunderSideHit"},
    {"SpawnEffect137", "SpawnThrustSparks"},
    {"SpawnEffect138", "SpawnIceThrust"},
    {"SpawnEffect14", "SpawnStandardHitRing"},
    {"SpawnEffect144", "SpawnAngledSlashHit"},
    {"SpawnEffect15", "SpawnFlameHitFlareRing"},
    {"SpawnEffect151", "SpawnThunderUpper"},
    {"SpawnEffect157", "SpawnKnifeSlashHit"},
    {"SpawnEffect159", "SpawnTwinKnifeHit"},
    {"SpawnEffect16", "SpawnFlameHitRing"},
    {"SpawnEffect177", "SpawnCrossFlash"},
    {"SpawnEffect181", "SpawnSkillHit10"},
    {"SpawnEffect182", "SpawnRotateAttack"},
    {"SpawnEffect189", "SpawnRedThrustAtAngle"},
    {"SpawnEffect191", "SpawnBlueThrustAtAngle"},
    {"SpawnEffect199", "SpawnAngledSlashHitSmall"},
    {"SpawnEffect200", "SpawnAngledSlashHitMedium"},
    {"SpawnEffect201", "SpawnAngledSlashHitLarge"},
    {"SpawnEffect203", "SpawnKnifeSlashHitBlue"},
    {"SpawnEffect204", "SpawnKnifeRingHitAngled"},
    {"SpawnEffect205", "SpawnRotateBlow"},
    {"SpawnEffect207", "SpawnKnifeBarrage16"},
    {"SpawnEffect224", "SpawnSkillHit10Circle"},
    {"SpawnEffect228", "SpawnKnifeCrossHits"},
    {"SpawnEffect229", "SpawnKnifeBarrageSlow"},
    {"SpawnEffect230", "SpawnKnifeBarrageFast"},
    {"SpawnEffect241", "SpawnDoubleRotateAttack"},
    {"SpawnEffect285", "SpawnSmokeBurst"},
    {"SpawnEffect308", "SpawnIceSlashHit"},
    {"SpawnEffect314", "SpawnVioletParticleColumn"},
    {"SpawnEffect333", "SpawnMolotovSmall"},
    {"SpawnEffect335", "SpawnMolotovLarge"},
    {"SpawnEffect35", "SpawnWindColumn"},
    {"SpawnEffect387", "SpawnConcentratedStrikeHeavy"},
    {"SpawnEffect407", "SpawnConcentrateRings"},
    {"SpawnEffect41", "SpawnUpperOrange"},
    {"SpawnEffect410", "SpawnCrushDiamond1"},
    {"SpawnEffect411", "SpawnCrushDiamond2"},
    {"SpawnEffect412", "SpawnThunderGrid"},
    {"SpawnEffect42", "SpawnUpperRed"},
    {"SpawnEffect433", "SpawnSkillHit10Row"},
    {"SpawnEffect435", "SpawnKnifeBurst"},
    {"SpawnEffect45", "SpawnUpperWhite"},
    {"SpawnEffect456Burst", "SpawnConcentratedStrike"},
    {"SpawnEffect456Circle", "SpawnMagicCircleDiamond"},
    {"SpawnEffect46", "SpawnMolotovMedium"},
    {"SpawnEffect460", "SpawnDarkUpperTriple"},
    {"SpawnEffect488", "SpawnThunderBallFlash"},
    {"SpawnEffect491", "SpawnBlueHitBarrage"},
    {"SpawnEffect5", "SpawnColoredCombo"},
    {"SpawnEffect51", "SpawnThunderStrike"},
    {"SpawnEffect53", "SpawnThunderStrikeHeavy"},
    {"SpawnEffect542", "SpawnRotateHitField"},
    {"SpawnEffect547", "SpawnRotateHitRed"},
    {"SpawnEffect549", "SpawnConeThrust"},
    {"SpawnEffect55", "SpawnMagicCircleStrike"},
    {"SpawnEffect552", "SpawnConeBlast"},
    {"SpawnEffect553", "SpawnRoseBurst"},
    {"SpawnEffect56", "SpawnCrushDiamond3"},
    {"SpawnEffect571", "SpawnAuraSmokeBlue"},
    {"SpawnEffect608", "SpawnSpiralSlash"},
    {"SpawnEffect611", "SpawnReppaThrowViolet"},
    {"SpawnEffect617", "SpawnFlameHitRings"},
    {"SpawnEffect63", "SpawnReppaThrow"},
    {"SpawnEffect64", "SpawnSpinStreak"},
    {"SpawnEffect640", "SpawnKnifeBurstDelayed"},
    {"SpawnEffect65", "SpawnKnifeRingHit"},
    {"SpawnEffect659", "SpawnSmokeSpiral"},
    {"SpawnEffect66", "SpawnKnifeBarrage"},
    {"SpawnEffect660", "SpawnIceShardBurst"},
    {"SpawnEffect662", "SpawnImpactBurst"},
    {"SpawnEffect673", "SpawnEnchantStreak"},
    {"SpawnEffect706", "SpawnKnifeRingHitAngledOrange"},
    {"SpawnEffect709", "SpawnRingSparkHit"},
    {"SpawnEffect711", "SpawnDarkUpperTripleLow"},
    {"SpawnEffect715", "SpawnSparkFountainHit"},
    {"SpawnEffect83", "SpawnRisingParticleColumn"},
    {"SpawnEffect87", "SpawnConcentratedStrikeLight"},
    {"SpawnEffect90", "SpawnRedThrust"},
};

// The function a catalogue name stands for; null when it is no placeholder
// of the table.
const char* CatalogueFunction(std::string_view placeholder);
