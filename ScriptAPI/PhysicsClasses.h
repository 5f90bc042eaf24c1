#pragma once
// Script classes of 3D and 2D physics: colliders, bodies, queries and their hits.
#include "ScriptAPI/BoxCollider2D.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/ColliderKinds.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/RaycastHit2D.h"
#include "ScriptAPI/Rigidbody2D.h"
