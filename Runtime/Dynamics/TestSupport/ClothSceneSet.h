/*
 * Builds a number of separate cloth scenes in the constructor and steps them all by the same dt,
 * either in a loop on the calling thread or as one scheduler job per scene. Both ways end in
 * RunClothSceneStep with the same gravity and times, so the particle positions read through
 * Sheets() can be compared between them. The SDK is held by reference and must outlive the set,
 * whose destructor releases the scenes through it.
 */
#pragma once
// Eight cloth scenes of an SDK of their own, each with one sheet of
// (n + 1) x (n + 1) particles held by its top row, for stepping them one after
// another or as jobs of a scheduler (the cloth hook's job body).
#include <memory>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Dynamics/PhysicsManager.h"

class ClothSceneSet
{
public:
    struct Sheet
    {
        PhysicsKitScene* scene = nullptr;
        std::vector<Vector3f> positions;
        uint32_t written = 0;
    };

    ClothSceneSet(PhysicsKitSDK& sdk, int sceneCount, int n) : m_SDK(sdk)
    {
        for (int s = 0; s < sceneCount; ++s)
        {
            // Allocated on its own because the cloth is given the address of its written counter;
            // a Sheet stored by value would move when m_Sheets grows.
            auto sheet = std::make_unique<Sheet>();
            PhysicsKitSceneDesc desc;
            desc.gravity = Vector3f(0, -9.81F, 0);
            sheet->scene = sdk.CreateScene(desc);
            sheet->scene->SetTiming(1.0F, 8, kKitTimeStepVariable);
            std::vector<Vector3f> points;
            std::vector<uint16_t> triangles;
            // Points go row by row from y = 0 down to -1, with odd rows set 0.1 forward in z so
            // that the sheet starts pleated. Each scene is shifted by 0.01 in x. n is a divisor
            // here and must be at least 1.
            for (int r = 0; r <= n; ++r)
                for (int c = 0; c <= n; ++c)
                    points.push_back(Vector3f(c / static_cast<float>(n) + 0.01F * s, -r / static_cast<float>(n), 0.1F * (r % 2)));
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                {
                    // The corners of one cell: a and b on the upper row, d and e below them. With
                    // n = 2, the cell at r = 1, c = 0 has a = 3, b = 4, d = 6, e = 7. Indices are
                    // 16 bits wide, so n can be at most 255 (256 x 256 points).
                    const uint16_t a = static_cast<uint16_t>(r * (n + 1) + c), b = a + 1, d = static_cast<uint16_t>(a + n + 1), e = d + 1;
                    triangles.insert(triangles.end(), {a, d, b, b, d, e});
                }
            PhysicsKitClothMeshDesc meshDesc;
            meshDesc.numVertices = static_cast<uint32_t>(points.size());
            meshDesc.numTriangles = static_cast<uint32_t>(triangles.size() / 3);
            meshDesc.points = points.data();
            meshDesc.triangles = triangles.data();
            meshDesc.flags = kKitClothMesh16BitIndices;
            Stream stream;
            CookPhysicsKitClothMesh(meshDesc, stream);
            PhysicsKitClothDesc clothDesc;
            clothDesc.clothMesh = sdk.CreateClothMesh(stream);
            // Sized before its data pointer is handed over; resizing it later would leave the
            // cloth with a stale pointer.
            sheet->positions.resize(points.size());
            clothDesc.meshData.verticesPosBegin = sheet->positions.data();
            clothDesc.meshData.maxVertices = static_cast<uint32_t>(points.size());
            clothDesc.meshData.numVerticesPtr = &sheet->written;
            clothDesc.flags = kKitClothGravity | kKitClothBending;
            clothDesc.externalAcceleration = Vector3f(0, 0, 2.0F);
            // Kept awake for the whole run so that every step does the same work.
            clothDesc.sleepLinearVelocity = 0.0F;
            PhysicsKitCloth* cloth = sheet->scene->CreateCloth(clothDesc);
            // The top row is held where it starts: pinned by a box around it.
            PhysicsKitShapeDesc bar;
            bar.type = kKitShapeBox;
            bar.dimensions = Vector3f(1.0F, 0.02F, 0.2F);
            PhysicsKitActorDesc actor;
            // Centred on this scene's top row, which runs from 0.01 * s to 1 + 0.01 * s: for s = 3
            // the centre is at x = 0.53.
            actor.globalPose.position = Vector3f(0.5F + 0.01F * s, 0, 0);
            actor.shapes.push_back(bar);
            PhysicsKitActor* holder = sheet->scene->CreateActor(actor);
            cloth->AttachToShape(*holder->GetShape(0), 0);
            m_Sheets.push_back(std::move(sheet));
        }
    }
    ~ClothSceneSet()
    {
        for (const std::unique_ptr<Sheet>& sheet : m_Sheets)
            m_SDK.ReleaseScene(*sheet->scene);
    }

    void StepSerially(float dt)
    {
        for (const std::unique_ptr<Sheet>& sheet : m_Sheets)
            RunClothSceneStep(*sheet->scene, Vector3f(0, -9.81F, 0), dt, dt);
    }

    void StepAsJobs(JobScheduler& scheduler, float dt)
    {
        // Filled completely before a job is queued, since the jobs get pointers to its elements
        // and growth would move them. It must also live until the group has completed.
        std::vector<ClothSceneJobData> jobs;
        for (const std::unique_ptr<Sheet>& sheet : m_Sheets)
            jobs.push_back({sheet->scene, Vector3f(0, -9.81F, 0), dt, dt});
        const int group = scheduler.ReserveGroup(static_cast<int>(jobs.size()));
        for (ClothSceneJobData& job : jobs)
            scheduler.QueueJob(group, &Job, &job, nullptr);
        scheduler.CompleteGroup(group);
    }

    const std::vector<std::unique_ptr<Sheet>>& Sheets() const { return m_Sheets; }

private:
    struct Stream final : PhysicsKitStream
    {
        std::vector<uint8_t> bytes;
        size_t at = 0;
        bool ReadBuffer(void* destination, uint32_t n) override
        {
            // A read past the end copies nothing and leaves the position where it was.
            if (at + n > bytes.size())
                return false;
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n), static_cast<uint8_t*>(destination));
            at += n;
            return true;
        }
        // Writing appends and does not touch the read position, so a freshly cooked stream can be
        // read from its start without a rewind.
        void StoreBuffer(const void* source, uint32_t n) override
        {
            const auto* p = static_cast<const uint8_t*>(source);
            bytes.insert(bytes.end(), p, p + n);
        }
    };
    static void* Job(void* userData)
    {
        const ClothSceneJobData& job = *static_cast<ClothSceneJobData*>(userData);
        RunClothSceneStep(*job.scene, job.gravity, job.fixedDeltaTime, job.smoothedDelta);
        return nullptr;
    }

    PhysicsKitSDK& m_SDK;
    std::vector<std::unique_ptr<Sheet>> m_Sheets;
};
