// The trophy screen: the Trophies form's icons by the levels shown, the description
// under the mouse, the scrolling background, the black backdrop over the board and the
// award animation, in which a copy of the trophy's icon spirals onto it with a spell
// trail, lands with a flash and a spinning sparkle, and only then counts as earned.
#include "game/TrophyScreen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/MathConstants.h"
#include "engine/Random.h"
#include "game/GamePanels.h"
#include "render/Font.h"
#include "render/Renderer.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "screens/Interface.h"
#include "ui/CommandIds.h"
#include "ui/KMStatic.h"
#include "ui/KMWindow.h"

namespace {


// Groups of the Trophies form: per trophy its icon and empty slot; the icons come
// first in a group and the empty slot is its last widget.
const WidgetList& TrophyGroup(const CInterface& ui, int trophy)
{
    return ui.Group(FormId::Trophies, trophy).widgets;
}

// The groups after the trophies' hold each trophy's name.
const int kShelfNameGroups = CTrophies::kTrophyCount;

}  // namespace

CRefPtr<CKMWindow> CTrophyScreen::LevelIcon(int trophy, int level) const
{
    // Icons come from the form file: a trophy or level outside what it holds has none.
    if (!ui || trophy < 0 || trophy >= kTrophyCount || level < 1)
        return CRefPtr<CKMWindow>();
    const WidgetList& group = TrophyGroup(*ui, trophy);
    if (group.size() < 2)
        return CRefPtr<CKMWindow>();
    const size_t icons = group.size() - 1;
    // A form with fewer icons than levels shows its last icon for the higher levels.
    const size_t index = static_cast<size_t>(level - 1) < icons ? static_cast<size_t>(level - 1) : icons - 1;
    return group[index];
}

void CTrophyScreen::RefreshIcons()
{
    if (!ui || !record)
        return;
    for (int t = 0; t < kTrophyCount; ++t)
    {
        const WidgetList& group = TrophyGroup(*ui, t);
        if (group.empty())
            continue;
        const int32_t shown = t < static_cast<int>(record->displayedLevels.size()) ? record->displayedLevels[size_t(t)] : 0;
        const CRefPtr<CKMWindow> icon = LevelIcon(t, shown);
        for (size_t i = 0; i + 1 < group.size(); ++i)
            group[i]->SetVisible(group[i] == icon ? 1 : 0);
        group.back()->SetVisible(icon ? 0 : 1);
        NameShelf(t, shown);
    }
    ShowDescription(0, -1, 0.0f, 0.0f);
}

void CTrophyScreen::NameShelf(int trophy, int32_t level)
{
    const WidgetList& names = ui->Group(FormId::Trophies, kShelfNameGroups + trophy).widgets;
    CKMStatic* label = names.empty() ? nullptr : dynamic_cast<CKMStatic*>(names[0].Get());
    if (!label)
        return;
    std::string& shelf = shelfNames[size_t(trophy)];
    if (shelf.empty() && label->MainText())
        shelf = label->MainText()->text;
    // A description's first line is the level's title, as its tooltip shows it.
    const std::string& description = record->GetDescription(trophy, level);
    std::string title = description.substr(0, description.find('\n'));
    while (!title.empty() && (title.back() == '\r' || title.back() == ' '))
        title.pop_back();
    label->SetString((title.empty() ? shelf : title).c_str());
}

namespace {

// A rectangle of the centred screen, y up.
struct ScreenBox
{
    float left, right, bottom, top;
    void Take(const ScreenBox& o)
    {
        left = std::min(left, o.left);
        right = std::max(right, o.right);
        bottom = std::min(bottom, o.bottom);
        top = std::max(top, o.top);
    }
};

// What the shown description widgets cover: their rectangles and the texts in them.
ScreenBox DescriptionCover(const WidgetList& rows)
{
    ScreenBox box{0.0f, 0.0f, 0.0f, 0.0f};
    bool first = true;
    const auto take = [&](const ScreenBox& b) {
        if (first)
            box = b;
        else
            box.Take(b);
        first = false;
    };
    for (const CRefPtr<CKMWindow>& row : rows)
    {
        if (!row->visible)
            continue;
        const Vec3& c = row->worldPosition;
        take({c.x - row->size.w / 2, c.x + row->size.w / 2, c.y - row->size.h / 2, c.y + row->size.h / 2});
        for (const CRefPtr<CText>& text : row->texts)
            if (text && text->visible)
            {
                const float left = text->position.x + text->leftExtent;
                take({left, left + text->width, text->position.y + text->height, text->position.y});
            }
    }
    return box;
}

// How far the box moves to stand inside the screen: not at all while it does, left or
// up by what sticks out at the right or the bottom (right or down at the other edges).
KMVec2 ShiftInside(const ScreenBox& box)
{
    const float halfW = kLogicalWidth / 2, halfH = kLogicalHeight / 2;
    float dx = 0.0f, dy = 0.0f;
    if (box.right > halfW)
        dx = std::floor(halfW - box.right);
    if (box.left + dx < -halfW)
        dx = std::ceil(-halfW - box.left);
    if (box.bottom < -halfH)
        dy = std::ceil(-halfH - box.bottom);
    if (box.top + dy > halfH)
        dy = std::floor(halfH - box.top);
    return {dx, dy};
}

} // namespace

void CTrophyScreen::PlaceDescription(float x, float y)
{
    const WidgetList& rows = ui->List(FormId::Trophies, 0);
    CRefPtr<CKMForm> form = ui->Form(FormId::Trophies);
    const std::vector<std::vector<float>>& points = ui->Block(FormId::Trophies).points;
    const std::vector<float> none;
    const std::vector<float>& offsets = points.empty() ? none : points[0];
    for (size_t i = 0; i < rows.size() && i * 2 + 1 < offsets.size(); ++i)
    {
        if (form)
            form->SetChildPosition(rows[i], x + offsets[i * 2], y + offsets[i * 2 + 1], rows[i]->localPosition.z);
        rows[i]->SetVisible(1);
    }
}

void CTrophyScreen::ShowDescription(int32_t trophy, int32_t level, float x, float y)
{
    if (!ui || !record)
        return;
    const WidgetList& rows = ui->List(FormId::Trophies, 0);
    if (level < 1)
    {
        for (const CRefPtr<CKMWindow>& row : rows)
            row->SetVisible(0);
        return;
    }
    const float fx = std::floor(x), fy = std::floor(y);
    PlaceDescription(fx, fy);
    if (!rows.empty())
        SetWidgetText(rows[0], record->GetDescription(trophy, level).c_str());
    // Beside the mouse as long as the whole plate and its text stay on the screen: a
    // trophy near the right or bottom edge has them moved in just far enough.
    const KMVec2 shift = ShiftInside(DescriptionCover(rows));
    CRefPtr<CKMForm> form = ui->Form(FormId::Trophies);
    if ((shift.x != 0.0f || shift.y != 0.0f) && form && form->scale.x > 0.0f && form->scale.y > 0.0f)
        PlaceDescription(fx + shift.x / form->scale.x, fy + shift.y / form->scale.y);
}

namespace {

bool PaintsWholeScreen(const CKMForm& form)
{
    std::vector<CScreenRect> rects;
    if (form.visible && form.spriteList.IsValid())
        form.spriteList->OpaqueRects(1, rects);
    return std::any_of(rects.begin(), rects.end(), [](const CScreenRect& r) { return r.HoldsWholeScreen(); });
}

} // namespace

void CTrophyScreen::ShowBackdrop(bool on)
{
    if (!backdropList)
        return;
    if (!on && backdropShape)
    {
        backdropList->Remove(backdropShape);
        backdropShape.Reset();
    }
    else if (on && !backdropShape)
    {
        CRefPtr<CKMForm> form = ui ? ui->Form(FormId::Trophies) : CRefPtr<CKMForm>();
        const float z = form ? form->worldPosition.z + 2.0f : 0.0f;
        backdropShape = CRefPtr<CSpriteShape>(new CSpriteShape(0.0f, 0.0f, z, 1024.0f, 768.0f, 0xFF000000u, backdropTexture, 1));
        backdropShape->SetBlendMode(1, kBlendNormal);  // plain black over the board
        backdropShape->zOrder = 100000;
        backdropList->Add(backdropShape);
    }
}

void CTrophyScreen::ApplyPending()
{
    DropAward();
    if (record)
        record->ApplyPending();
    phase = TrophyAwardPhase::Flying;
    timer = 0.0f;
    RefreshIcons();
}

void CTrophyScreen::DropAward()
{
    if (awardShape)
    {
        if (awardList)
            awardList->Remove(awardShape);
        awardShape.Reset();
    }
    if (awardEffect)
    {
        awardEffect->StopEmission();
        awardEffect.Reset();
    }
}

void CTrophyScreen::Update(float dt)
{
    if (pointer && Update(dt, pointer->mouseX, pointer->mouseY) == 1 && awardLanded)
        awardLanded();
}

bool CTrophyScreen::OnCommand(int id)
{
    if (id != kIdTrophiesClose)
        return false;
    // The award on show is cut short: every waiting award counts at once.
    if (record)
        ApplyPending();
    if (closed)
        closed();
    return true;
}

int32_t CTrophyScreen::Update(float dt, float mouseX, float mouseY)
{
    if (!ui || !record)
        return 0;
    CRefPtr<CKMForm> form = ui->Form(FormId::Trophies);
    if (!form)
        return 0;
    if (form->visible)
        DriftBackground(dt);
    // The backdrop hides the board while the hall fades in; once the hall's picture
    // paints the whole screen it would only be drawn behind it.
    if (backdropShape && backdropList)
    {
        const int32_t shown = PaintsWholeScreen(*form) ? 0 : 1;
        if (backdropShape->visible != shown)
            backdropList->SetVisible(backdropShape, shown);
    }
    if (!form->visible || !form->enabled || !form->active)
        return 0;
    if (!record->pending.empty() && UpdateAward(dt))
        return 1;
    ShowDescriptionUnder(mouseX, mouseY);
    return 0;
}

void CTrophyScreen::DriftBackground(float dt)
{
    // The background picture drifts, wrapping once each way.
    CRefPtr<CKMWindow> background = ui->Widget(FormId::Trophies, 0);
    if (!background || background->sprites.empty() || background->sprites[0]->frames.size() < 4)
        return;
    CSpriteShape& shape = *background->sprites[0];
    float u = shape.frames[0].u + dt * record->backgroundSpeed[0];
    float v = shape.frames[0].v + dt * record->backgroundSpeed[1];
    if (u < 0.0f)
        u += 1.0f;
    if (u >= 1.0f)
        u -= 1.0f;
    if (v < 0.0f)
        v += 1.0f;
    if (v >= 1.0f)
        v -= 1.0f;
    const float w = record->backgroundSize[0], h = record->backgroundSize[1];
    shape.SetFrameUV4(0, u, v, u + w, v, u + w, v + h, u, v + h);
}

bool CTrophyScreen::UpdateAward(float dt)
{
    // The first pending award flies in a spiral onto its icon, flashes there, and
    // after a pause the next one starts.
    const TrophyAward award = record->pending.front();
    const CRefPtr<CKMWindow> icon = LevelIcon(award.trophy, award.level);
    if (!icon)
    {
        // Nothing to fly: the award counts at once.
        if (award.trophy >= 0 && award.trophy < kTrophyCount)
            record->levels[size_t(award.trophy)] = record->displayedLevels[size_t(award.trophy)] = award.level;
        record->pending.erase(record->pending.begin());
        phase = TrophyAwardPhase::Flying;
        timer = 0.0f;
        RefreshIcons();
        return true;
    }
    const float pompa = record->pompaTime > 0.0f ? record->pompaTime : 0.001f;
    if (!awardShape && phase == TrophyAwardPhase::Flying)
        StartAwardFlight(*icon, pompa);
    timer += dt;
    if (phase == TrophyAwardPhase::Flying)
    {
        FlyAward(award, *icon, pompa);
        return false;
    }
    if (timer < record->postTime)
        return false;
    record->pending.erase(record->pending.begin());
    timer = 0.0f;
    phase = TrophyAwardPhase::Flying;
    return true;
}

void CTrophyScreen::StartAwardFlight(const CKMWindow& icon, float pompa)
{
    const float x = icon.worldPosition.x, y = icon.worldPosition.y, z = icon.worldPosition.z;
    const float w = icon.baseSize.w, h = icon.baseSize.h;
    CRefPtr<CTexture> texture = icon.sprites.empty() ? CRefPtr<CTexture>() : icon.sprites[0]->texture;
    awardShape = CRefPtr<CSpriteShape>(new CSpriteShape(x + w, y, z - 5.0f, 4.0f * w, 4.0f * h, 0xFFFFFFFFu, texture, 1));
    if (!icon.sprites.empty() && icon.sprites[0]->frames.size() >= 4)
    {
        const std::vector<CUV>& f = icon.sprites[0]->frames;
        awardShape->SetFrameUV4(0, f[0].u, f[0].v, f[1].u, f[1].v, f[2].u, f[2].v, f[3].u, f[3].v);
    }
    if (!icon.sprites.empty())
        awardShape->zOrder = icon.sprites[0]->zOrder - 5;
    awardShape->SetAlpha(0.0f);
    awardShape->fadeSpeed = 2.0f / pompa;
    awardShape->FadeTo(1.0f);
    awardShape->scaleSpeedX = 0.75f * 4.0f * w / pompa;
    awardShape->scaleSpeedY = 0.75f * 4.0f * h / pompa;
    awardShape->SetScaleTarget(w, h);
    if (awardList)
        awardList->Add(awardShape);
    if (awardEffect)
        awardEffect->StopEmission();
    awardEffect.Reset();
    if (effects)
    {
        CSpellsSpringParametres block(Vec3{x + w, y, z - 5.0f}, Vec3{0.0f, 0.0f, 0.0f}, 100.0f, 50.0f, 32.0f,
                                      16.0f, 0xFFFFFF80u);
        // Tumbling stars at 80 a second for as long as the award flies.
        block.SetEmission(1.0f, 0.25f, 10000000.0f, 80.0f);
        block.SetTumbling();
        effects->AddSpellsSystem(awardEffect, block, 200, spellTexture);
    }
    if (sounds)
        sounds->Play(sounds->Trophy, 0, 0);
    timer = 0.0f;
    phase = TrophyAwardPhase::Flying;
}

void CTrophyScreen::FlyAward(const TrophyAward& award, const CKMWindow& icon, float pompa)
{
    const float x = icon.worldPosition.x, y = icon.worldPosition.y, z = icon.worldPosition.z;
    const float w = icon.baseSize.w, h = icon.baseSize.h;
    const float s = timer / pompa < 1.0f ? timer / pompa : 1.0f;
    const float angle = 3.0f * kPi * s;
    const float px = x + (1.0f - s) * w * std::cos(angle), py = y + (1.0f - s) * h * std::sin(angle);
    if (awardShape)
        awardShape->position = Vec3{px, py, z - 5.0f};
    if (awardEffect)
        awardEffect->MoveTo(px, py, z - 5.0f);
    if (s < 1.0f)
        return;
    record->levels[size_t(award.trophy)] = record->displayedLevels[size_t(award.trophy)] = award.level;
    RefreshIcons();
    DropAward();
    FlashLandedAward(x, y, z, w / 2.0f);
    if (sounds)
        sounds->Play(sounds->GoodClick, 0, 0);
    timer = 0.0f;
    phase = TrophyAwardPhase::Landed;
}

void CTrophyScreen::FlashLandedAward(float x, float y, float z, float r)
{
        const float post = record->postTime > 0.0f ? record->postTime : 0.001f;
        CRefPtr<CSpriteShape> flash(new CSpriteShape(x, y, z - 6.0f, r, r, 0xFFFFFF80u, flashTexture, 1));
        flash->SetBlendMode(1, kBlendAdd);
        flash->SetAlpha(1.0f);
        flash->fadeSpeed = 1.0f / post;
        flash->FadeTo(0.0f);
        flash->scaleSpeedX = flash->scaleSpeedY = 5.0f * r / post;
        flash->SetScaleTarget(6.0f * r, 6.0f * r);
        flash->mortal = 1;
        flash->life = post;
        if (awardList)
            awardList->Add(flash);
        if (sparkleBatch)
        {
            CRefPtr<CBatchSprite> sparkle(new CBatchSprite(x, y, z - 7.0f, sparkleTexture, 0xFFFF80FFu));
            sparkle->SetScale(3.0f * r, 3.0f * r);
            sparkle->flickerAmplitude = 0.0f;
            sparkle->fadeInTime = 0.2f * post;
            sparkle->fadeOutTime = 0.5f * post;
            sparkle->holdEnd = post;
            sparkle->SetSpin(RandomUnit() * 2.0f * kPi, kPi, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
            sparkleBatch->Add(sparkle);
        }
}

void CTrophyScreen::ShowDescriptionUnder(float mouseX, float mouseY)
{
    for (int t = 0; t < kTrophyCount; ++t)
    {
        const int32_t level = record->levels[size_t(t)];
        const CRefPtr<CKMWindow> icon = LevelIcon(t, level);
        if (level < 1 || !icon)
            continue;
        const float dx = mouseX - icon->worldPosition.x, dy = mouseY - icon->worldPosition.y;
        if (std::sqrt(dx * dx + dy * dy) < (icon->baseSize.w + icon->baseSize.h) / 4.0f)
        {
            ShowDescription(t, level, mouseX, mouseY);
            return;
        }
    }
    ShowDescription(0, -1, mouseX, mouseY);
}
