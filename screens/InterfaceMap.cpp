// CInterface: the quest map's page of a level, the level captions and the map's
// pictures that hold video memory only while their stage is shown.
#include "screens/Interface.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "render/Device.h"
#include "render/SpriteShape.h"
#include "screens/InterfaceParts.h"
#include "hud/QuestLayout.h"
#include "ui/KMStatic.h"

using namespace interface_detail;

// Keeps only the MapDiff pictures a stage needs in video memory. The first and second stages keep
// none, the third keeps MapDiff3, the fourth keeps 4_1 and 4_2, and any other stage keeps 4_1, 5_1
// and 5_2.
void CInterface::RecreateMapDiffTextures(int stage)
{
    if (!device)
        return;
    auto release = [&](const char* name) { ReleaseSurface(device->GetTextureByName(name)); };
    auto recreate = [&](const char* name) {
        CRefPtr<CTexture> t = device->GetTextureByName(name);
        // Only a texture with a null handle is recreated; a failure is logged and the other names
        // still go ahead.
        if (t && !t->texture && t->Recreate(device->device) < 0)
        {
            LogText((std::string("Error! Recreation ") + name + "\n").c_str());
        }
    };
    if (stage == kStageFirst || stage == kStageSecond)
    {
        release("MapDiff3"), release("MapDiff4_1"), release("MapDiff4_2"), release("MapDiff5_1"),
            release("MapDiff5_2");
    }
    else if (stage == kStageThird)
    {
        release("MapDiff4_1"), release("MapDiff4_2"), release("MapDiff5_1"), release("MapDiff5_2");
        recreate("MapDiff3");
    }
    else if (stage == kStageFourth)
    {
        release("MapDiff3"), release("MapDiff5_1"), release("MapDiff5_2");
        recreate("MapDiff4_1"), recreate("MapDiff4_2");
    }
    else
    {
        release("MapDiff3"), release("MapDiff4_2");
        recreate("MapDiff4_1"), recreate("MapDiff5_1"), recreate("MapDiff5_2");
    }
}

// halo goes on the first map halo's sprite and second on the last widget of trophy group 0, and
// haloTexture keeps a reference to halo.
void CInterface::SetMapTextures(CRefPtr<CTexture> halo, CRefPtr<CTexture> second)
{
    haloTexture = halo;
    const WidgetList& halos = List(FormId::Map, 4);
    if (!halos.empty() && !halos[0]->sprites.empty())
        halos[0]->sprites[0]->texture = halo;
    const WidgetList& first = Group(FormId::Trophies, 0).widgets;
    if (!first.empty() && !first.back()->sprites.empty())
        first.back()->sprites[0]->texture = second;
}

void CInterface::SetLevelLabel(int level)
{
    char format[128];
    std::string text;
    // Quest mode shows the plain level number; otherwise the label shows the stage and index from
    // SplitLevelIndex.
    if (questMode)
    {
        GetStringById(kStringLevelNumber, format, sizeof(format));
        text = FillText(format, {level});
    }
    else
    {
        int32_t stage = 0, index = 0;
        SplitLevelIndex(level, stage, index);
        GetStringById(kStringLevelStageIndex, format, sizeof(format));
        text = FillText(format, {stage, index});
    }
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewLevel, 1))
        static_cast<CKMStatic*>(w.Get())->SetString(text.c_str());
}

// Updates the map for a level: the stage-index text, the story, the stage pictures, the markers,
// the flag and the halos. fromPrevious moves the flag and the marker count back one level.
void CInterface::SetLevelPairLabel(int level, int fromPrevious)
{
    const int p = fromPrevious ? 1 : 0;
    int32_t stage = 0, index = 0;
    SplitLevelIndex(level, stage, index);
    char text[64];
    std::snprintf(text, sizeof(text), "%d-%d", stage, index);
    if (CRefPtr<CKMWindow> w = Widget(FormId::Map, 1))
        static_cast<CKMStatic*>(w.Get())->SetString(text);
    if (CRefPtr<CKMWindow> w = Widget(FormId::Map, 10))
    {
        // Story text k belongs to level k + 2, so level 5 shows storyTexts[3]. Levels below 2,
        // past kLastLevel or past the loaded texts show an empty text.
        const bool told = level >= 2 && level <= kLastLevel && size_t(level - 2) < storyTexts.size();
        static_cast<CKMStatic*>(w.Get())->SetString(told ? storyTexts[size_t(level - 2)].c_str() : "");
    }
    // Stage list i shows for stage kStageSecond + i, and list 3 also covers every stage from
    // kStageLast on.
    for (int i = 0; i < 4; ++i)
        for (const CRefPtr<CKMWindow>& w : List(FormId::Map, i))
            w->SetVisible(i == stage - kStageSecond || (i == 3 && stage >= kStageLast) ? 1 : 0);
    // Markers below index - p - 1 show in the stage's list, so index 4 with p 0 shows markers
    // 0..2. From kStageLast on, list 10 is used.
    const int markerList = stage >= kStageLast ? 4 : stage - kStageFirst;
    for (int i = 0; i < 5; ++i)
    {
        const WidgetList& markers = List(FormId::Map, 6 + i);
        for (size_t j = 0; j < markers.size(); ++j)
            markers[j]->SetVisible(i == markerList && int(j) < index - p - 1 ? 1 : 0);
    }
    CRefPtr<CKMWindow> flag = Widget(FormId::Map, 30), shadow = Widget(FormId::Map, 31);
    CRefPtr<CKMForm> map = Form(FormId::Map);
    if (flag && shadow && map)
    {
        if (stage > kStageLast)
        {
            shadow->SetVisible(0);
            flag->SetVisible(0);
        }
        else
        {
            // The flag sits on the marker of level - p; levels below 2 use stage 1, index 1, and
            // the stage is clamped into lists 6..10.
            int32_t s = 1, k = 1;
            if (level >= 2)
                SplitLevelIndex(level - p, s, k);
            const WidgetList& spots = List(FormId::Map, 6 + std::max(0, std::min(4, s - 1)));
            if (k >= 1 && size_t(k - 1) < spots.size() && questLayout)
            {
                // The shadow lies off the flag, where the flag's hop starts and lands it.
                const Vec3 at = spots[size_t(k - 1)]->localPosition;
                const float x = at.x + questLayout->flagShift[0], y = at.y + questLayout->flagShift[1];
                map->SetChildPosition(flag, x, y, flag->localPosition.z);
                map->SetChildPosition(shadow, x + questLayout->shadowShift[0], y + questLayout->shadowShift[1],
                                      shadow->localPosition.z);
            }
            shadow->SetVisible(1);
            flag->SetVisible(1);
        }
    }
    const WidgetList& halos = List(FormId::Map, 4);
    const WidgetList& seals = List(FormId::Map, 5);
    // Halos and seals count finished stages, so stage 3 shows the first two of each.
    for (size_t j = 0; j < halos.size(); ++j)
        halos[j]->SetVisible(int(j) < stage - 1 ? 1 : 0);
    for (size_t j = 0; j < seals.size(); ++j)
        seals[j]->SetVisible(int(j) < stage - 1 ? 1 : 0);
}

void CInterface::SetLevelLabelText(const char* text)
{
    SetLabel(Widget(FormId::NewLevel, 1), text);
}

void CInterface::SetLevelDifficultyCaption(int level, int difficulty)
{
    int32_t stage = 0, index = 0;
    SplitLevelIndex(level, stage, index);
    char name[256], text[320];
    // difficulty 1 picks string 33 and any other value picks 32; the caption shows stage-index on
    // one line and the name below it.
    GetStringById(difficulty == 1 ? 33 : 32, name, sizeof(name));
    std::snprintf(text, sizeof(text), "%d-%d\n%s", stage, index, name);
    SetLabel(Widget(FormId::StartQuest, 1), text);
}

