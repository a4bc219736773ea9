/*
 * Keeps the top-level forms in one vector sorted by descending zOrder and passes each mouse call
 * through Route. Route walks the forms, skips any that are hidden, inactive or disabled, and
 * copies a form's events into the shared queue when its handler returns a positive count. Drawing
 * walks the same order. PushModal and PopModal pair through modalStack, which records the forms
 * each push disabled.
 */
#include "ui/KMFormsManager.h"

namespace {

// Two null handles also count as the same form.
bool SameForm(const CRefPtr<CKMForm>& a, const CRefPtr<CKMForm>& b)
{
    return a.SameAs(b) || (!a.IsValid() && !b.IsValid());
}

} // namespace

CKMFormsManager::CKMFormsManager()
{
    forms.reserve(32);
    events.reserve(128);
    modalStack.reserve(8);
}

void CKMFormsManager::AddForm(CRefPtr<CKMForm> form)
{
    if (!form.IsValid())
        return;
    auto it = forms.begin();
    // Stops at the first form whose zOrder is not above the new one, so the new form goes ahead of
    // equal ones: with zOrders 5,3,3, adding a 3 inserts it at index 1.
    while (it != forms.end() && (*it)->zOrder > form->zOrder)
        ++it;
    forms.insert(it, form);
}

int CKMFormsManager::RemoveForm(CRefPtr<CKMForm> form)
{
    for (auto it = forms.begin(); it != forms.end(); ++it)
        if (SameForm(*it, form))
        {
            // Only the first match is erased, and the loop returns at once because erase
            // invalidates the iterator.
            forms.erase(it);
            return 1;
        }
    return 0;
}

template <class Call>
int CKMFormsManager::Route(const Call& call)
{
    events.clear();
    // The count is taken once: a form added by a caller during the walk waits
    // for the next call.
    const size_t n = forms.size();
    // The second bound stops the walk if a handler removes forms and shrinks the vector.
    for (size_t i = 0; i < n && i < forms.size(); ++i)
    {
        // A handle of our own keeps the form alive through its call.
        CRefPtr<CKMForm> form = forms[i];
        if (!form->visible || !form->active || !form->enabled)
            continue;
        // Mouse coordinates become form-local by subtracting the form's localPosition.
        if (call(*form, form->localPosition.x, form->localPosition.y) > 0)
            events.insert(events.end(), form->events.begin(), form->events.end());
    }
    return int(events.size());
}

int CKMFormsManager::OnMouseDown(float x, float y, int button)
{
    return Route([&](CKMForm& f, float fx, float fy) { return f.OnMouseDown(x - fx, y - fy, button); });
}

int CKMFormsManager::OnMouseUp(float x, float y, int button)
{
    return Route([&](CKMForm& f, float fx, float fy) { return f.OnMouseUp(x - fx, y - fy, button); });
}

int CKMFormsManager::OnMouseMove(float x, float y, float dt)
{
    return Route([&](CKMForm& f, float fx, float fy) { return f.OnMouseMove(x - fx, y - fy, dt); });
}

void CKMFormsManager::DrawOpaque()
{
    for (const CRefPtr<CKMForm>& form : forms)
        if (form->visible && form->spriteList.IsValid())
            form->spriteList->DrawOpaque();
}

void CKMFormsManager::Draw(int layer)
{
    for (const CRefPtr<CKMForm>& form : forms)
    {
        if (!form->visible)
            continue;
        if (form->spriteList.IsValid())
            form->spriteList->DrawBlended(layer);
        // Texts are drawn only on layer 1, at the form's depth.
        if (layer == 1 && form->textSet.IsValid())
            form->textSet->Draw(form->depth);
    }
}

void CKMFormsManager::OpaqueRects(std::vector<CScreenRect>& out) const
{
    for (const CRefPtr<CKMForm>& form : forms)
        if (form->visible && form->spriteList.IsValid())
            form->spriteList->OpaqueRects(1, out);
}

void CKMFormsManager::PushModal(CRefPtr<CKMForm> form)
{
    std::vector<CRefPtr<CKMForm>> record;
    for (const CRefPtr<CKMForm>& f : forms)
    {
        // Skipping already-disabled forms means PopModal re-enables only the forms this push
        // disabled. The record is pushed even when empty, so each push pairs with one pop.
        if (SameForm(f, form) || !f->enabled)
            continue;
        record.push_back(f);
        f->enabled = 0;
    }
    modalStack.push_back(record);
}

void CKMFormsManager::PopModal()
{
    if (modalStack.empty())
        return;
    for (const CRefPtr<CKMForm>& f : modalStack.back())
        f->enabled = 1;
    modalStack.pop_back();
}

void CKMFormsManager::PopAllModal()
{
    // Records are undone from the latest push back to the first.
    while (!modalStack.empty())
        PopModal();
}
