// The help card (F1 or H): a dark card over the game, in interface units, with the three tools (the
// image the map shows for each and how it is used), the keys, and what a new player learns only by
// losing otherwise. Every line is in the player's language.
#include "engine/assets/TextBuilder.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

static const float cardLeft = 140.0f, cardBottom = 40.0f, cardWidth = 1000.0f, cardHeight = 570.0f;
static const float textLeft = 250.0f, textWidth = 870.0f;

namespace {

struct HelpLine {
    const char* text;
    float y;     // interface units, the line's bottom
    int tool;    // the tool whose image stands before it, or -1
    bool indent; // under a heading
};

const HelpLine helpLines[] = {
    {"Bombardier d'eau (1) : tirez une ligne sur la carte, un avion vient l'arroser", 475.0f, 0, true},
    {"Flèche (2) : sur l'herbe, tirez dans une direction, les habitants la suivent", 420.0f, 1, true},
    {"Hache (3) : cliquez sur un arbre, les bûcherons vont l'abattre", 365.0f, 2, true},
    {"Touches", 315.0f, -1, false},
    {"Molette ou 1, 2, 3 : outil · Espace : nouvelle partie · Échap : pause", 285.0f, -1, true},
    {"F1 ou H : aide · F11 : plein écran · M : son coupé · − et + : volume", 255.0f, -1, true},
    {"À savoir", 210.0f, -1, false},
    {"Les bords gauche et droit brûlent sans fin : arrosés, ils reprennent feu peu après", 180.0f, -1, true},
    {"Une case arrosée reste mouillée un moment : une ligne d'eau retient le feu", 150.0f, -1, true},
    {"La teinte rouge est de la chaleur : la case va bientôt prendre feu", 120.0f, -1, true},
    {"F1 ou H : fermer l'aide · Échap : reprendre", 60.0f, -1, false},
};

} // namespace

void Cendrak::drawHelpCard(std::vector<MeshBuilder>& meshes) {
    const float card[4] = {0.05f, 0.05f, 0.08f, 0.88f};
    fillInterfaceRect(cardLeft, cardBottom, cardWidth, cardHeight, card);

    unsigned codes[2 * TextBuilder::lineCapacity];
    const unsigned capacity = 2 * TextBuilder::lineCapacity;
    unsigned count = Cendrak_line("Aide", codes, capacity);
    if (smallTextMeshesUsed < maxSmallLines) {
        const vec2f left = interfaceToWindow({cardLeft, 530.0f}), right = interfaceToWindow({cardLeft + cardWidth, 0});
        drawTextLine(meshes, messageFont, smallTextMeshes[smallTextMeshesUsed++], codes, count, left.x, left.y,
                     right.x - left.x, 4);
    }
    for (const HelpLine& line : helpLines) {
        if (line.tool >= 0)
            drawIcon(toolIcon(line.tool), 200.0f, line.y + 22.0f, 48.0f);
        count = Cendrak_line(line.text, codes, capacity);
        if (line.indent)
            drawSmallLine(meshes, codes, count, textLeft, line.y, textWidth, 2);
        else
            drawSmallLine(meshes, codes, count, cardLeft, line.y, cardWidth, 4);
    }
}

// Every line the card can show, for the glyph warm-up.
unsigned Cendrak_helpLineCount() { return sizeof helpLines / sizeof helpLines[0]; }
const char* Cendrak_helpLine(unsigned index) { return helpLines[index].text; }
