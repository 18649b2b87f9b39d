#include "engine/Model.h"

#include <mutex>

namespace mgnn
{

Model& getModel()
{
    // Members are destroyed in reverse order: the operations go first, then the table.
    static Model model;
    return model;
}

bool loadModelOnce (const void* data, size_t size)
{
    static std::mutex loadMutex;
    const std::lock_guard<std::mutex> lock (loadMutex);

    auto& model = getModel();

    // A failed load leaves the model unloaded, so the next caller tries again.
    if (! model.loaded.load())
        model.load (data, size);

    return model.loaded.load();
}

} // namespace mgnn
