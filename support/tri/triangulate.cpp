// The entry of the triangulation and its second half: the trapezoids are
// walked to split the polygon into monotone pieces (a diagonal wherever a
// trapezoid joins two vertices of different chains), and each piece is cut
// into triangles with a reflex chain from its highest vertex.
//
// The tables are sized from the vertex and trapezoid counts, but a polygon
// that breaks the preconditions can still ask for more chains at a vertex,
// more elements, pieces or triangles than foreseen, or a walk with no inside
// trapezoid to start from. Each accessor checks its number and such a call
// fails; the walk keeps its own stack so that its depth is the heap's.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/tri/tri.h"
#include "support/tri/tri_internal.h"

namespace {

struct tri_chain_element {
  int32_t vertex = 0;
  int32_t next = 0, prev = 0;
  int32_t taken = 0;
};

// Slots for the chains through one vertex: its own edge and the diagonals
// that end there. Four are the usual most; a vertex where several holes'
// pieces meet may need more, and a vertex that needs more than there are
// fails the call rather than writing past them.
constexpr int kChainSlots = 8;

struct tri_vertex_chain {
  tri_point point;
  int32_t next_vertex[kChainSlots];
  int32_t chain_pos[kChainSlots];
  int32_t next_free;
};

tri_chain_element* elements = nullptr;
int element_capacity = 0, element_count = 0;
tri_vertex_chain* vertices = nullptr;
int vertex_capacity = 0;
int* polygon_starts = nullptr;
int polygon_capacity = 0, polygon_count = 0;
int* visited = nullptr;
int visited_capacity = 0;
int32_t* out = nullptr;
int out_capacity = 0, written = 0;

tri_segment* segs = nullptr;
int seg_count = 0;
tri_trapezoid* traps = nullptr;
int trap_count = 0;  // next free index

bool bad = false;
tri_chain_element spare_element;
tri_vertex_chain spare_vertex;
tri_segment spare_segment;
tri_trapezoid spare_trap;
int spare_int;

tri_chain_element& CE(int i) { return tri_record(elements, i, 1, element_capacity, bad, spare_element); }

tri_vertex_chain& VR(int i) { return tri_record(vertices, i, 1, vertex_capacity, bad, spare_vertex); }

int& PS(int i) { return tri_record(polygon_starts, i, 0, polygon_capacity, bad, spare_int); }

const tri_segment& SG(int i) { return tri_record(segs, i, 1, seg_count + 1, bad, spare_segment); }

const tri_trapezoid& TR(int i) { return tri_record(traps, i, 1, trap_count, bad, spare_trap); }

int tri_new_polygon() { return ++polygon_count; }

int tri_new_chain_element() { return ++element_count; }

void release_tables() {
  free(visited);
  free(polygon_starts);
  free(vertices);
  free(elements);
  visited = nullptr;
  polygon_starts = nullptr;
  vertices = nullptr;
  elements = nullptr;
  visited_capacity = polygon_capacity = vertex_capacity = element_capacity = 0;
}

double tri_turn_angle(tri_point p, tri_point r, tri_point q) {
  const double ux = r.x - p.x, uy = r.y - p.y, wx = q.x - p.x, wy = q.y - p.y;
  const double cosine = (ux * wx + uy * wy) / std::sqrt(ux * ux + uy * uy) / std::sqrt(wx * wx + wy * wy);
  if (ux * wy - wx * uy >= 0.0) return cosine;
  return -cosine - 2.0;
}

int best_slot(int a, int b) {
  const tri_vertex_chain& va = VR(a);
  const tri_point pb = VR(b).point;
  double best = -4.0;
  int slot = 0;
  for (int s = 0; s < kChainSlots; ++s) {
    if (va.next_vertex[s] <= 0) continue;
    const double angle = tri_turn_angle(va.point, VR(va.next_vertex[s]).point, pb);
    if (angle > best) {
      best = angle;
      slot = s;
    }
  }
  return slot;
}

void tri_diagonal_slots(int a, int b, int* sa, int* sb) {
  *sa = best_slot(a, b);
  *sb = best_slot(b, a);
}

int tri_add_diagonal(int m, int a, int b) {
  const int created = tri_new_polygon();
  int sa, sb;
  tri_diagonal_slots(a, b, &sa, &sb);
  const int p = VR(a).chain_pos[sa];
  const int q = VR(b).chain_pos[sb];
  const int i = tri_new_chain_element();
  const int j = tri_new_chain_element();
  CE(i).vertex = a;
  CE(j).vertex = b;
  CE(i).next = CE(p).next;
  CE(CE(p).next).prev = i;
  CE(i).prev = j;
  CE(j).next = i;
  CE(j).prev = CE(q).prev;
  CE(CE(q).prev).next = j;
  CE(p).next = q;
  CE(q).prev = p;
  const int fa = VR(a).next_free, fb = VR(b).next_free;
  if (fa < 0 || fa >= kChainSlots || fb < 0 || fb >= kChainSlots) {
    bad = true;
    return created;
  }
  VR(a).next_vertex[sa] = b;
  VR(a).chain_pos[fa] = i;
  VR(a).next_vertex[fa] = CE(CE(i).next).vertex;
  VR(b).chain_pos[fb] = j;
  VR(b).next_vertex[fb] = a;
  VR(a).next_free += 1;
  VR(b).next_free += 1;
  PS(m) = p;
  PS(created) = i;
  return created;
}

bool tri_trapezoid_inside(int t) {
  const tri_trapezoid& tr = TR(t);
  if (tr.state == 2 || tr.left_segment <= 0 || tr.right_segment <= 0) return false;
  if ((tr.up0 <= 0 && tr.up1 <= 0) || (tr.down0 <= 0 && tr.down1 <= 0)) {
    const tri_segment& rs = SG(tr.right_segment);
    return tri_point_above(rs.end, rs.start);
  }
  return false;
}

struct walk_frame {
  int polygon, t, from, direction;
};

// One trapezoid of the walk: adds its diagonal, if any, and lists the
// visits in the order the walk makes them.
void tri_walk_step(const walk_frame& f, std::vector<walk_frame>& visits) {
  const int t = f.t, from = f.from;
  const tri_trapezoid tr = TR(t);
  const int up = (tr.up0 > 0) + (tr.up1 > 0);
  const int down = (tr.down0 > 0) + (tr.down1 > 0);
  const int ls = tr.left_segment, rs = tr.right_segment;
  const int m = f.polygon;
  int created = 0;
  auto ls_of = [](int x) { return TR(x).left_segment; };
  auto rs_of = [](int x) { return TR(x).right_segment; };
  // Visit codes: 'u' / 'U' the first / second upper neighbour, 'd' / 'D'
  // the lower ones; with the current polygon first, then with the new one.
  auto visit = [&](const char* current, const char* fresh) {
    for (int pass = 0; pass < 2; ++pass) {
      const int poly = pass == 0 ? m : created;
      for (const char* c = pass == 0 ? current : fresh; *c; ++c) {
        switch (*c) {
          case 'u': visits.push_back({poly, tr.up0, t, 2}); break;
          case 'U': visits.push_back({poly, tr.up1, t, 2}); break;
          case 'd': visits.push_back({poly, tr.down0, t, 1}); break;
          case 'D': visits.push_back({poly, tr.down1, t, 1}); break;
          default: break;
        }
      }
    }
  };
  auto add = [&](int a, int b, bool switched, const char* current, const char* fresh) {
    created = switched ? tri_add_diagonal(m, b, a) : tri_add_diagonal(m, a, b);
    visit(current, fresh);
  };
  auto plain = [&](const char* order) { visit(order, ""); };

  if (up == 0 && down == 2) {
    if (from == tr.down1)
      add(ls_of(tr.down1), ls, true, "D", "d");
    else
      add(ls_of(tr.down1), ls, false, "d", "D");
  } else if (up == 0) {
    plain("uUdD");
  } else if (down == 0 && up == 2) {
    if (from == tr.up1)
      add(rs, rs_of(tr.up0), true, "U", "u");
    else
      add(rs, rs_of(tr.up0), false, "u", "U");
  } else if (down == 0) {
    plain("uUdD");
  } else if (up == 2 && down == 2) {
    const bool sw = (f.direction == 2 && from == tr.down1) || (f.direction == 1 && from == tr.up1);
    if (sw)
      add(ls_of(tr.down1), rs_of(tr.up0), true, "UD", "ud");
    else
      add(ls_of(tr.down1), rs_of(tr.up0), false, "ud", "UD");
  } else if (up == 2) {
    if (tri_point_equal(tr.bottom, SG(ls).end)) {
      if (f.direction == 1 && from == tr.up0)
        add(rs_of(tr.up0), SG(ls).next, true, "u", "dUD");
      else
        add(rs_of(tr.up0), SG(ls).next, false, "UdD", "u");
    } else {
      if (f.direction == 1 && from == tr.up1)
        add(rs, rs_of(tr.up0), true, "U", "Ddu");
      else
        add(rs, rs_of(tr.up0), false, "udD", "U");
    }
  } else if (down == 2) {
    if (tri_point_equal(tr.top, SG(ls).start)) {
      if (!(f.direction == 2 && from == tr.down0))
        add(ls_of(tr.down1), ls, true, "UDu", "d");
      else
        add(ls_of(tr.down1), ls, false, "d", "uUD");
    } else {
      if (f.direction == 2 && from == tr.down1)
        add(ls_of(tr.down1), SG(rs).next, true, "D", "Uud");
      else
        add(ls_of(tr.down1), SG(rs).next, false, "udU", "D");
    }
  } else if (tri_point_equal(tr.top, SG(ls).start) && tri_point_equal(tr.bottom, SG(rs).start)) {
    if (f.direction == 1)
      add(rs, ls, true, "uU", "Dd");
    else
      add(rs, ls, false, "Dd", "uU");
  } else if (tri_point_equal(tr.top, SG(rs).end) && tri_point_equal(tr.bottom, SG(ls).end)) {
    if (f.direction == 1)
      add(SG(rs).next, SG(ls).next, true, "uU", "Dd");
    else
      add(SG(rs).next, SG(ls).next, false, "Dd", "uU");
  } else {
    plain("udUD");
  }
}

// The walk as the recursion would make it: a trapezoid's visits run in
// order, each with everything it reaches before the next one.
void tri_walk(int polygon, int t, int from, int direction) {
  std::vector<walk_frame> stack{{polygon, t, from, direction}};
  std::vector<walk_frame> visits;
  while (!stack.empty() && !bad) {
    const walk_frame f = stack.back();
    stack.pop_back();
    if (f.t <= 0 || f.t >= visited_capacity || visited[f.t]) continue;
    visited[f.t] = 1;
    visits.clear();
    tri_walk_step(f, visits);
    for (auto it = visits.rbegin(); it != visits.rend(); ++it) stack.push_back(*it);
  }
}

int tri_monotone_split(int n) {
  tri_get_trapezoids(&traps, &trap_count);
  const int t_count = trap_count;
  // Each trapezoid adds at most one diagonal, which makes one more piece
  // and two more chain elements: with holes there can be more pieces than
  // vertices.
  element_capacity = n + 2 * t_count + 1;
  vertex_capacity = n + 1;
  polygon_capacity = t_count + 2;
  visited_capacity = t_count + 1;
  elements = static_cast<tri_chain_element*>(calloc(size_t(element_capacity), sizeof(tri_chain_element)));
  vertices = static_cast<tri_vertex_chain*>(calloc(size_t(vertex_capacity), sizeof(tri_vertex_chain)));
  polygon_starts = static_cast<int*>(calloc(size_t(polygon_capacity), sizeof(int)));
  visited = static_cast<int*>(calloc(size_t(visited_capacity), sizeof(int)));
  if (!elements || !vertices || !polygon_starts || !visited) {
    release_tables();
    return 0;
  }
  int start = 0;
  for (int t = 1; t < t_count; ++t) {
    if (tri_trapezoid_inside(t)) {
      start = t;
      break;
    }
  }
  if (start == 0 || bad) return 0;
  for (int v = 1; v <= n; ++v) {
    const tri_segment& s = segs[v];
    elements[v] = {.vertex = v, .next = s.next, .prev = s.prev, .taken = 0};
    vertices[v] = {};
    vertices[v].point = s.start;
    vertices[v].next_vertex[0] = s.next;
    vertices[v].chain_pos[0] = v;
    vertices[v].next_free = 1;
  }
  element_count = n;
  polygon_count = 0;
  polygon_starts[0] = 1;
  const tri_trapezoid& st = traps[start];
  if (st.up0 > 0)
    tri_walk(0, start, st.up0, 1);
  else if (st.down0 > 0)
    tri_walk(0, start, st.down0, 2);
  if (bad) return 0;
  return tri_new_polygon();
}

void emit(int a, int b, int c) {
  if (written >= out_capacity || a < 1 || b < 1 || c < 1 || a > seg_count || b > seg_count || c > seg_count) {
    bad = true;
    return;
  }
  out[3 * written] = a - 1;
  out[3 * written + 1] = b - 1;
  out[3 * written + 2] = c - 1;
  ++written;
}

double cross(int a, int b, int c) {
  const tri_point pa = VR(a).point, pb = VR(b).point, pc = VR(c).point;
  return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
}

// rc: the reflex chain, n + 1 entries, shared by the pieces of one call so
// that a polygon of many pieces does not clear a whole table for each.
int tri_triangulate_one(int n, int top, int side, int* rc) {
  int pos, end;
  if (side == 2) {
    rc[0] = CE(top).vertex;
    const int e2 = CE(top).next;
    rc[1] = CE(e2).vertex;
    pos = CE(e2).next;
    end = CE(CE(top).prev).vertex;
  } else {
    const int e2 = CE(top).next;
    const int e3 = CE(e2).next;
    rc[0] = CE(e2).vertex;
    rc[1] = CE(e3).vertex;
    pos = CE(e3).next;
    end = CE(top).vertex;
  }
  int r = 1;
  int v = CE(pos).vertex;
  // Each step pushes or pops; a piece never needs more pushes than the
  // table has elements.
  const long limit = 2L * element_capacity + 8;
  for (long steps = 0; (v != end || r > 1) && !bad; ++steps) {
    if (steps > limit) bad = true;
    if (r > 0 && cross(v, rc[r - 1], rc[r]) > 0.0) {
      emit(rc[r - 1], rc[r], v);
      --r;
    } else {
      if (r + 1 > n) {
        bad = true;
        break;
      }
      rc[++r] = v;
      pos = CE(pos).next;
      v = CE(pos).vertex;
    }
  }
  if (r < 1) bad = true;
  if (!bad) emit(rc[r - 1], rc[r], v);
  return 1;
}

int tri_triangulate_monotone(int n, int count) {
  written = 0;
  int* rc = static_cast<int*>(calloc(size_t(n) + 1, sizeof(int)));
  if (!rc) {
    release_tables();
    return 0;
  }
  for (int i = 0; i < count && !bad; ++i) {
    const int e = PS(i);
    const int f = CE(e).vertex;
    tri_point top = VR(f).point, bottom = top;
    int top_element = e;
    CE(e).taken = 1;
    int corners = 1;
    int p = CE(e).next;
    bool handled = false;
    for (int steps = 0; CE(p).vertex != f && !bad; ++steps) {
      if (CE(p).taken || steps > element_capacity) {
        handled = true;
        break;
      }
      CE(p).taken = 1;
      const tri_point q = VR(CE(p).vertex).point;
      if (tri_point_above(q, top)) {
        top = q;
        top_element = p;
      }
      if (tri_point_below(q, bottom)) bottom = q;
      p = CE(p).next;
      ++corners;
    }
    if (handled || bad) continue;
    if (corners == 3) {
      emit(CE(p).vertex, CE(CE(p).next).vertex, CE(CE(p).prev).vertex);
    } else if (corners > 3) {
      const int v = CE(CE(top_element).next).vertex;
      const int side = tri_point_equal(VR(v).point, bottom) ? 1 : 2;
      tri_triangulate_one(n, top_element, side, rc);
    }
  }
  free(rc);
  release_tables();
  return written;
}

}  // namespace

int tri_triangulate(int c, const int32_t* counts, const tri_point* points, int32_t* triangles) {
  written = 0;
  bad = false;
  if (c < 1 || !counts || !points || !triangles) return 0;
  long total = 0;
  for (int k = 0; k < c; ++k) {
    if (counts[k] < 1) return 0;
    total += counts[k];
    if (total > (1 << 24)) return 0;
  }
  const int n = int(total);
  segs = static_cast<tri_segment*>(calloc(size_t(n) + 1, sizeof(tri_segment)));
  if (!segs) return 0;
  seg_count = n;
  int first = 1;
  for (int k = 0; k < c; ++k) {
    const int last = first + counts[k] - 1;
    for (int v = first; v <= last; ++v) {
      segs[v].start = points[v - 1];
      segs[v].next = v == last ? first : v + 1;
      segs[v].prev = v == first ? last : v - 1;
    }
    first = last + 1;
  }
  for (int v = 1; v <= n; ++v) segs[v].end = segs[segs[v].next].start;
  out = triangles;
  out_capacity = n + 2 * c - 4;
  int result = 0;
  if (tri_init_order(n, segs) && tri_build_trapezoids(n, segs) && !tri_failed()) {
    const int pieces = tri_monotone_split(n);
    if (pieces != 0) {
      tri_triangulate_monotone(n, pieces);
      result = bad ? 0 : 1;
    }
  }
  release_tables();
  tri_free_trapezoids();
  free(segs);
  segs = nullptr;
  seg_count = 0;
  out = nullptr;
  return result;
}

int tri_triangles_written() { return written; }
