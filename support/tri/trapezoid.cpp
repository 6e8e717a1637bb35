// Trapezoidal decomposition by randomised incremental segment insertion.
//
// Records refer to each other by number, never by address, because the
// node and trapezoid tables move when they grow. Every record is reached
// through an accessor that checks the number: hostile input (crossing or
// repeated edges) can lead the insertion to a neighbour that does not exist,
// and such a build fails instead of writing outside a table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/tri/tri.h"
#include "support/tri/tri_internal.h"

namespace {

// Query nodes and trapezoids are numbered from 1, so 0 and -1 can mean none in links; *_next is
// the next number to hand out and *_capacity the table's size.
tri_query_node* nodes = nullptr;
int node_capacity = 0, node_next = 0;
tri_trapezoid* traps = nullptr;
int trap_capacity = 0, trap_next = 0;
int* permutation = nullptr;
// permutation[1..permutation_size] is the insertion order, and cursor the next position to hand
// out.
int permutation_size = 0, cursor = 1;
uint32_t rng_state = 0;

// Set by an accessor given a number outside its table; the build then fails.
bool broken = false;
tri_query_node spare_node;
tri_trapezoid spare_trap;
tri_segment spare_segment;

tri_segment* segs = nullptr;
int seg_count = 0;

// 1 / ln 2: multiplying a natural logarithm by it gives the base-2 logarithm.
constexpr double LOG2_CONSTANT = 1.44269504088896;

tri_trapezoid& TR(int i) { return tri_record(traps, i, 1, trap_next, broken, spare_trap); }

tri_query_node& ND(int i) { return tri_record(nodes, i, 1, node_next, broken, spare_node); }

// Segments are numbered 1..seg_count in the caller's table, hence the bound seg_count + 1.
tri_segment& SG(int i) { return tri_record(segs, i, 1, seg_count + 1, broken, spare_segment); }

// Room in the table for the record numbered next, the table doubled when it
// is full; false when it cannot grow.
template <typename T>
bool room_for(T*& table, int& capacity, int next) {
  // Tables grow by doubling; past 1 << 28 records the next doubling is refused, which keeps the
  // count and the byte size within range.
  if (next < capacity) return true;
  if (capacity > (1 << 28)) return false;
  const int grown = capacity * 2;
  void* p = realloc(table, sizeof(T) * size_t(grown));
  if (!p) return false;
  table = static_cast<T*>(p);
  capacity = grown;
  return true;
}

int tri_new_node() {
  if (!room_for(nodes, node_capacity, node_next)) return -1;
  // Reset to zero so no link from an earlier use survives.
  nodes[node_next] = {};
  return node_next++;
}

int tri_new_trapezoid() {
  if (!room_for(traps, trap_capacity, trap_next)) return -1;
  traps[trap_next] = {};
  // -1 marks a side with no segment yet; state 1 is a live trapezoid, state 2 one merged away.
  traps[trap_next].left_segment = -1;
  traps[trap_next].right_segment = -1;
  traps[trap_next].state = 1;
  return trap_next++;
}

// The higher point has the greater y beyond TRI_EPS; at equal heights the greater x counts as
// higher, the same order tri_point_above uses.
void tri_higher_point(tri_point* out, tri_point a, tri_point b) {
  if (a.y > b.y + TRI_EPS)
    *out = a;
  else if (std::fabs(a.y - b.y) > TRI_EPS)
    *out = b;
  else if (a.x > b.x + TRI_EPS)
    *out = a;
  else
    *out = b;
}

// The mirror order: smaller y first, then at equal heights smaller x.
void tri_lower_point(tri_point* out, tri_point a, tri_point b) {
  if (a.y < b.y - TRI_EPS)
    *out = a;
  else if (std::fabs(a.y - b.y) > TRI_EPS)
    *out = b;
  else if (a.x < b.x)
    *out = a;
  else
    *out = b;
}

// Twice the signed area of a, b, c: positive when c lies left of the direction from a to b.
double cross(tri_point a, tri_point b, tri_point c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool tri_left_of_segment(int k, tri_point p) {
  const tri_segment& s = SG(k);
  const tri_point g = s.start, h = s.end;
  double area;
  // A point level with an endpoint is judged by x alone; otherwise the segment is taken from its
  // lower to its upper end and the point is left when the area is positive. Segment (0,0)-(0,10)
  // and p = (-1,5) give 10, so left.
  if (std::fabs(h.y - p.y) <= TRI_EPS)
    area = p.x < h.x ? 1.0 : -1.0;
  else if (std::fabs(g.y - p.y) <= TRI_EPS)
    area = p.x < g.x ? 1.0 : -1.0;
  else if (tri_point_above(h, g))
    area = cross(g, h, p);
  else
    area = cross(h, g, p);
  return area > 0.0;
}

// A descent, written as a loop; a structure without cycles never needs more
// steps than it has nodes.
int tri_locate(tri_point v, tri_point hint, int node) {
  // The bound turns a cycle from corrupted links into a failure instead of an endless loop.
  for (int steps = 0; steps <= node_next; ++steps) {
    const tri_query_node n = ND(node);
    if (broken) return -1;
    switch (n.kind) {
      case TRI_SINK:
        return n.trapezoid;
      case TRI_YNODE:
        // A point above goes right. A point equal to the node's point, a shared endpoint, follows
        // its hint, the other end of its segment, so it lands on the side the segment runs into.
        if (tri_point_above(v, n.point))
          node = n.right;
        else if (tri_point_equal(v, n.point))
          node = tri_point_above(hint, n.point) ? n.right : n.left;
        else
          node = n.left;
        break;
      case TRI_XNODE: {
        const tri_segment& s = SG(n.segment);
        // At a shared endpoint the point itself cannot choose a side, so the hint does: by x when
        // level with the point, otherwise by which side of the node's segment it lies on.
        if (tri_point_equal(v, s.start) || tri_point_equal(v, s.end)) {
          if (std::fabs(v.y - hint.y) <= TRI_EPS)
            node = hint.x < v.x ? n.left : n.right;
          else
            node = tri_left_of_segment(n.segment, hint) ? n.left : n.right;
        } else {
          node = tri_left_of_segment(n.segment, v) ? n.left : n.right;
        }
        break;
      }
      default:
        return -1;
    }
  }
  return -1;
}

int tri_random_order(int n) {
  free(permutation);
  permutation = nullptr;
  permutation_size = 0;
  // One slot more than n, so positions and segment numbers can both run from 1.
  permutation = static_cast<int*>(calloc(size_t(n) + 1, sizeof(int)));
  int* scratch = static_cast<int*>(calloc(size_t(n) + 1, sizeof(int)));
  if (!permutation || !scratch) {
    free(permutation);
    free(scratch);
    permutation = nullptr;
    return 0;
  }
  permutation_size = n;
  cursor = 1;
  // A fixed seed gives the same order on each build of the same n.
  tri_seed(100);
  for (int i = 0; i <= n; ++i) scratch[i] = i;
  for (int i = 1; i <= n; ++i) {
    // m picks one of the n + 1 - i numbers not yet placed, at scratch[i..n]; the picked slot then
    // takes scratch[i], so the unplaced ones stay in scratch[i+1..n].
    const int m = tri_draw() % (n + 1 - i) + 1;
    permutation[i] = scratch[i - 1 + m];
    if (m != 1) scratch[i - 1 + m] = scratch[i];
  }
  free(scratch);
  return 1;
}

int tri_init_query(int k, int n) {
  free(nodes);
  free(traps);
  // Starts with 8 nodes and 4 trapezoids per segment; room_for doubles them when a build needs
  // more.
  node_capacity = 8 * n + 8;
  trap_capacity = 4 * n + 4;
  nodes = static_cast<tri_query_node*>(calloc(size_t(node_capacity), sizeof(tri_query_node)));
  traps = static_cast<tri_trapezoid*>(calloc(size_t(trap_capacity), sizeof(tri_trapezoid)));
  // Numbering starts at 1 so 0 stays free to mean none.
  node_next = trap_next = 1;
  if (!nodes || !traps) return -1;

  const tri_segment s = SG(k);
  if (broken) return -1;
  // The first segment splits the plane into four trapezoids: above its higher end, below its lower
  // end, and one on each side between them. y1 is the root, so a locate starting at node 1 begins
  // here.
  const int y1 = tri_new_node(), s_top = tri_new_node(), y2 = tri_new_node(), s_bottom = tri_new_node(),
            x = tri_new_node(), s_left = tri_new_node(), s_right = tri_new_node();
  if (s_right < 0) return -1;
  tri_point high, low;
  tri_higher_point(&high, s.start, s.end);
  tri_lower_point(&low, s.start, s.end);
  // Y-nodes send points above their point right and the rest left, matching tri_locate.
  nodes[y1] = {.kind = TRI_YNODE, .segment = k, .point = high, .left = y2, .right = s_top};
  nodes[s_top] = {.kind = TRI_SINK, .parent = y1};
  nodes[y2] = {.kind = TRI_YNODE, .segment = k, .point = low, .parent = y1, .left = s_bottom, .right = x};
  nodes[s_bottom] = {.kind = TRI_SINK, .parent = y2};
  nodes[x] = {.kind = TRI_XNODE, .segment = k, .parent = y2, .left = s_left, .right = s_right};
  nodes[s_left] = {.kind = TRI_SINK, .parent = x};
  nodes[s_right] = {.kind = TRI_SINK, .parent = x};

  const int t_left = tri_new_trapezoid(), t_right = tri_new_trapezoid(), t_bottom = tri_new_trapezoid(),
            t_top = tri_new_trapezoid();
  if (t_top < 0) return -1;
  tri_trapezoid& l = traps[t_left];
  tri_trapezoid& r = traps[t_right];
  tri_trapezoid& b = traps[t_bottom];
  tri_trapezoid& t = traps[t_top];
  l.top = r.top = t.bottom = high;
  l.bottom = r.bottom = b.top = low;
  // The top and bottom trapezoids reach to plus and minus infinity, so the four cover the whole
  // plane.
  t.top = {TRI_INFINITY, TRI_INFINITY};
  b.bottom = {-TRI_INFINITY, -TRI_INFINITY};
  l.right_segment = k;
  r.left_segment = k;
  l.up0 = r.up0 = t_top;
  l.down0 = r.down0 = t_bottom;
  b.up0 = t_left;
  b.up1 = t_right;
  t.down0 = t_left;
  t.down1 = t_right;
  l.sink = s_left;
  r.sink = s_right;
  b.sink = s_bottom;
  t.sink = s_top;
  nodes[s_left].trapezoid = t_left;
  nodes[s_right].trapezoid = t_right;
  nodes[s_bottom].trapezoid = t_bottom;
  nodes[s_top].trapezoid = t_top;
  SG(k).inserted = 1;
  return y1;
}

bool tri_neighbour_inserted(int k, int which) {
  // which 1 asks about prev, any other value about next.
  const int m = which == 1 ? SG(k).prev : SG(k).next;
  return SG(m).inserted != 0;
}

// Splits trapezoid a at point p: a keeps the part above, the new one (the
// result) the part below; the sink of a becomes a Y-node on p.
int split_at(int a, tri_point p, int k) {
  // b starts as a copy of a, inheriting its sides and lower neighbours; those neighbours are then
  // pointed up at b.
  const int b = tri_new_trapezoid();
  if (b < 0) return -1;
  TR(b) = TR(a);
  TR(a).bottom = p;
  TR(b).top = p;
  TR(a).down0 = b;
  TR(a).down1 = 0;
  TR(b).up0 = a;
  TR(b).up1 = 0;
  for (const int d : {TR(b).down0, TR(b).down1}) {
    if (d <= 0) continue;
    if (TR(d).up0 == a) TR(d).up0 = b;
    if (TR(d).up1 == a) TR(d).up1 = b;
  }
  const int upper = tri_new_node();
  const int lower = tri_new_node();
  if (upper < 0 || lower < 0) return -1;
  // a's sink is reused as the new Y-node, so every parent and root that pointed at it still leads
  // into a's old area.
  const int i = TR(a).sink;
  tri_query_node& y = ND(i);
  y.kind = TRI_YNODE;
  y.point = p;
  y.segment = k;
  y.left = lower;
  y.right = upper;
  ND(upper) = {.kind = TRI_SINK, .trapezoid = a, .parent = i};
  ND(lower) = {.kind = TRI_SINK, .trapezoid = b, .parent = i};
  TR(a).sink = upper;
  TR(b).sink = lower;
  return broken ? -1 : b;
}

// Links the trapezoid below d (one of T's) to the pair T, R that the segment
// made, setting aside a third upper neighbour.
void link_below(int d, int t, int r) {
  // When d already had two upper neighbours, the one that is not t is kept in up_saved with its
  // side (1 when it was up1, 2 when up0), for add_segment's pass over d to reattach.
  if (TR(d).up0 > 0 && TR(d).up1 > 0) {
    if (TR(d).up0 == t) {
      TR(d).up_saved = TR(d).up1;
      TR(d).up_saved_side = 1;
    } else {
      TR(d).up_saved = TR(d).up0;
      TR(d).up_saved_side = 2;
    }
  }
  TR(d).up0 = t;
  TR(d).up1 = r;
}

// After insertion, trapezoids on one side of segment k between first and last may be cut by
// horizontal lines no longer needed; a trapezoid and the one below are merged when the lower one
// is bounded by k on that side (1: right, 2: left) and both share the same two segments.
void tri_merge_side(int k, int first, int last, int side) {
  int t = first;
  // Every pass either merges a trapezoid away or moves down; bounded so that
  // broken links cannot make it circle.
  for (int guard = 0; t > 0 && guard <= 2 * trap_next; ++guard) {
    if (!tri_point_above_or_equal(TR(t).bottom, TR(last).bottom) || broken) return;
    auto bound = [&](int x) { return side == 1 ? TR(x).right_segment : TR(x).left_segment; };
    int n;
    bool qualifies;
    if (TR(t).down0 > 0 && bound(TR(t).down0) == k) {
      n = TR(t).down0;
      qualifies = true;
    } else {
      n = TR(t).down1;
      qualifies = n > 0 && bound(n) == k;
    }
    if (qualifies && TR(n).left_segment == TR(t).left_segment && TR(n).right_segment == TR(t).right_segment) {
      const int sink = TR(n).sink;
      // n's sink is unlinked from its parent and replaced by t's sink, so a locate that reached n
      // now reaches the merged t.
      tri_query_node& parent = ND(ND(sink).parent);
      if (parent.left == sink)
        parent.left = TR(t).sink;
      else
        parent.right = TR(t).sink;
      for (int which = 0; which < 2; ++which) {
        const int d = which == 0 ? TR(n).down0 : TR(n).down1;
        (which == 0 ? TR(t).down0 : TR(t).down1) = d;
        if (d > 0) {
          if (TR(d).up0 == n)
            TR(d).up0 = t;
          else if (TR(d).up1 == n)
            TR(d).up1 = t;
        }
      }
      TR(t).bottom = TR(n).bottom;
      // n stays in the table, marked as merged away.
      TR(n).state = 2;
    } else {
      t = n;
    }
  }
  // Leaving the loop with t still positive means the guard ran out.
  if (t > 0) broken = true;
}

int add_segment(int k) {
  tri_segment s = SG(k);
  bool swapped = false;
  // Works on a copy whose start is the upper end u and end the lower end l; the roots swap with
  // them so each still belongs to its point.
  if (tri_point_above(s.end, s.start)) {
    std::swap(s.start, s.end);
    std::swap(s.root_start, s.root_end);
    swapped = true;
  }
  const tri_point u = s.start, l = s.end;

  int first, last;
  // The neighbour sharing the upper end is prev when start is upper. If it is not in yet, u is
  // new: its trapezoid is split at u and first is the part below. Otherwise u is already a vertex
  // and the hint l leads to the trapezoid just below it.
  if (!tri_neighbour_inserted(k, swapped ? 2 : 1)) {
    const int a = tri_locate(u, l, s.root_start);
    if (a < 0) return 0;
    first = split_at(a, u, k);
    if (first < 0) return 0;
  } else {
    first = tri_locate(u, l, s.root_start);
    if (first < 0) return 0;
  }
  bool bottom_apex = false;
  // Likewise for l: after a split last is the part above l; if l is already a vertex, last is the
  // trapezoid just above it and bottom_apex records that the segment ends on an existing vertex.
  if (!tri_neighbour_inserted(k, swapped ? 1 : 2)) {
    last = tri_locate(l, u, s.root_end);
    if (last < 0 || split_at(last, l, k) < 0) return 0;
  } else {
    last = tri_locate(l, u, s.root_end);
    if (last < 0) return 0;
    bottom_apex = true;
  }
  // The neighbour at the lower end, which picks sides when the segment ends on an existing vertex.
  const int m = swapped ? SG(k).prev : SG(k).next;

  int first_right = 0, last_right = 0;
  int t = first;
  // Walks down the trapezoids the segment crosses, from first to last, splitting each into t on
  // the left and a new r on the right.
  for (int guard = 0; t > 0 && tri_point_above_or_equal(TR(t).bottom, TR(last).bottom); ++guard) {
    if (broken || guard > trap_next) return 0;
    const int n_left = tri_new_node();
    const int n_right = tri_new_node();
    const int r = tri_new_trapezoid();
    if (n_left < 0 || n_right < 0 || r < 0) return 0;
    // t's sink becomes an X-node on k whose left sink keeps t and whose right sink gets r.
    const int i = TR(t).sink;
    {
      tri_query_node& x = ND(i);
      x.kind = TRI_XNODE;
      x.segment = k;
      x.left = n_left;
      x.right = n_right;
    }
    ND(n_left) = {.kind = TRI_SINK, .trapezoid = t, .parent = i};
    ND(n_right) = {.kind = TRI_SINK, .trapezoid = r, .parent = i};
    // The ends of the right-hand chain, needed by the second tri_merge_side.
    if (t == first) first_right = r;
    const bool at_end = tri_point_equal(TR(t).bottom, TR(last).bottom);
    if (at_end) last_right = r;
    TR(r) = TR(t);
    TR(t).sink = n_left;
    TR(r).sink = n_right;
    // A trapezoid with nothing below cannot lead the walk on, so the insertion is abandoned.
    if (TR(t).down0 <= 0 && TR(t).down1 <= 0) {
      fputs("add_segment: error\n", stderr);
      return 0;
    }

    // Upper links.
    if (TR(t).up0 > 0 && TR(t).up1 > 0) {
      if (TR(t).up_saved > 0) {
        if (TR(t).up_saved_side == 1) {
          TR(r).up0 = TR(t).up1;
          TR(t).up1 = -1;
          TR(r).up1 = TR(t).up_saved;
          TR(TR(t).up0).down0 = t;
          TR(TR(r).up0).down0 = r;
          TR(TR(r).up1).down0 = r;
        } else {
          TR(r).up1 = -1;
          TR(r).up0 = TR(t).up1;
          TR(t).up1 = TR(t).up0;
          TR(t).up0 = TR(t).up_saved;
          TR(TR(t).up0).down0 = t;
          TR(TR(t).up1).down0 = t;
          TR(TR(r).up0).down0 = r;
        }
        TR(t).up_saved = 0;
        TR(r).up_saved = 0;
      } else {
        TR(r).up0 = TR(t).up1;
        TR(t).up1 = -1;
        TR(r).up1 = -1;
        TR(TR(r).up0).down0 = r;
      }
    } else {
      // One upper neighbour p. If p already has two below, the segment continues through p's
      // bottom vertex and only one of t, r stays under p, chosen by which side of down0's right
      // segment l lies on; otherwise t and r become p's two lower neighbours.
      const int p = TR(t).up0;
      if (TR(p).down0 > 0 && TR(p).down1 > 0) {
        const int rs = TR(TR(p).down0).right_segment;
        if (rs > 0 && !tri_left_of_segment(rs, l)) {
          TR(t).up0 = -1;
          TR(t).up1 = -1;
          TR(r).up1 = -1;
          TR(TR(r).up0).down1 = r;
        } else {
          TR(r).up0 = -1;
          TR(r).up1 = -1;
          TR(t).up1 = -1;
          TR(TR(t).up0).down0 = t;
        }
      } else {
        TR(p).down0 = t;
        TR(p).down1 = r;
      }
    }

    // Lower links.
    const bool end_case = at_end && bottom_apex;
    // end_case is the last trapezoid when the segment ends on an existing vertex; its lower links
    // then follow the side of neighbour m instead of continuing the walk.
    int next;
    const int d0 = TR(t).down0, d1 = TR(t).down1;
    // Where only one trapezoid lies below (the one down names), the segment
    // goes on into it or ends in it, the same whichever side it lies on.
    const auto single_below = [&](int tri_trapezoid::*down) {
      const int d = TR(t).*down;
      if (!end_case) {
        link_below(d, t, r);
      } else if (m > 0 && tri_left_of_segment(m, u)) {
        TR(d).up0 = t;
        TR(r).down0 = -1;
        TR(r).down1 = -1;
      } else {
        TR(TR(r).*down).up1 = r;
        TR(t).down0 = -1;
        TR(t).down1 = -1;
      }
      return TR(t).*down;
    };
    if (d0 > 0 && d1 <= 0) {
      next = single_below(&tri_trapezoid::down0);
    } else if (d0 <= 0 && d1 > 0) {
      next = single_below(&tri_trapezoid::down1);
    } else {
      // Two trapezoids below: the segment enters one of them, chosen by where it crosses the
      // height of t's bottom vertex.
      const tri_point bottom = TR(t).bottom;
      bool enters_down0;
      if (std::fabs(bottom.y - u.y) <= TRI_EPS) {
        enters_down0 = bottom.x > u.x;
      } else {
        // x is where the segment meets y = bottom.y; u = (0,10), l = (10,0) and bottom.y = 5 give
        // x = 5, and it enters down0 when x lies left of bottom.x.
        const double x = (l.x - u.x) * ((bottom.y - u.y) / (l.y - u.y)) + u.x;
        enters_down0 = tri_point_below({x, bottom.y}, bottom);
      }
      if (end_case) {
        TR(d0).up0 = t;
        TR(d0).up1 = -1;
        TR(d1).up0 = r;
        TR(d1).up1 = -1;
        TR(r).down0 = d1;
        TR(r).down1 = -1;
        TR(t).down1 = -1;
        next = TR(t).down1;
      } else if (enters_down0) {
        TR(d0).up0 = t;
        TR(d0).up1 = r;
        TR(d1).up0 = r;
        TR(d1).up1 = -1;
        TR(t).down1 = -1;
        next = TR(t).down0;
      } else {
        TR(d0).up0 = t;
        TR(d0).up1 = -1;
        TR(d1).up0 = t;
        TR(d1).up1 = r;
        TR(r).down0 = d1;
        TR(r).down1 = -1;
        next = TR(t).down1;
      }
    }
    // t is now bounded by k on its right and r on its left; the walk moves to the trapezoid chosen
    // above and stops when next is none or lies below last.
    TR(t).right_segment = k;
    TR(r).left_segment = k;
    t = next;
  }
  if (broken) return 0;
  // Side 1 merges the left chain, whose right segment is k; side 2 the right chain.
  tri_merge_side(k, first, last, 1);
  tri_merge_side(k, first_right, last_right, 2);
  if (broken) return 0;
  SG(k).inserted = 1;
  return 1;
}

// Between phases, each segment not yet inserted moves its starting nodes to the sinks of the
// trapezoids now holding its ends, so later locates start lower in the structure and take fewer
// steps.
void tri_refresh_roots(int k) {
  tri_segment& s = SG(k);
  if (s.inserted) return;
  const int a = tri_locate(s.start, s.end, s.root_start);
  const int b = tri_locate(s.end, s.start, s.root_end);
  if (a > 0) s.root_start = TR(a).sink;
  if (b > 0) s.root_end = TR(b).sink;
}

}  // namespace

// Points are ordered by y, heights within TRI_EPS counting as equal, then by exact x.
bool tri_point_above(tri_point a, tri_point b) {
  if (a.y > b.y + TRI_EPS) return true;
  if (a.y < b.y - TRI_EPS) return false;
  return a.x > b.x;
}

bool tri_point_above_or_equal(tri_point a, tri_point b) {
  if (a.y > b.y + TRI_EPS) return true;
  if (a.y < b.y - TRI_EPS) return false;
  return a.x >= b.x;
}

bool tri_point_below(tri_point a, tri_point b) {
  if (a.y < b.y - TRI_EPS) return true;
  if (a.y > b.y + TRI_EPS) return false;
  return a.x < b.x;
}

bool tri_point_equal(tri_point a, tri_point b) {
  return std::fabs(a.y - b.y) <= TRI_EPS && std::fabs(a.x - b.x) <= TRI_EPS;
}

void tri_seed(uint32_t seed) { rng_state = seed; }

int32_t tri_draw() {
  // A linear congruential step; bits 16..30 of the state give a value from 0 to 32767.
  rng_state = rng_state * 214013u + 2531011u;
  return int32_t((rng_state >> 16) & 0x7FFF);
}

int tri_next_segment() {
  // 0 when the order was never made or is used up.
  if (!permutation || cursor > permutation_size) return 0;
  return permutation[cursor++];
}

// Counts how often log2 can be applied before the value falls below 1, minus one: 16 goes 4, 2, 1,
// 0 in four steps, giving 3.
int tri_log_star(int n) {
  double v = n;
  int i = 0;
  while (v >= 1.0) {
    v = std::log(v) * LOG2_CONSTANT;
    ++i;
  }
  return i > 0 ? i - 1 : 0;
}

// ceil(n / (log2 applied h times to n)), kept within 1..n: for n = 16, h = 0..3 give 1, 4, 8 and
// 16. A value driven to 0 or below makes the quotient infinite, negative or undefined, and is
// clamped.
int tri_phase_end(int n, int h) {
  double v = n;
  for (int i = 0; i < h; ++i) v = std::log(v) * LOG2_CONSTANT;
  const double q = std::ceil(double(n) / v);
  if (!(q >= 1.0)) return 1;
  return q > double(n) ? n : int(q);
}

int tri_init_order(int n, tri_segment* segments) {
  // Clears the inserted flags of segments 1..n and makes a new order; 0 when it cannot be
  // allocated.
  for (int i = 1; i <= n; ++i) segments[i].inserted = 0;
  return tri_random_order(n);
}

int tri_build_trapezoids(int n, tri_segment* segments) {
  segs = segments;
  seg_count = n;
  broken = false;
  if (n < 1) return 0;
  // The first segment of the order builds the initial structure, and every segment's locates start
  // at its root.
  const int root = tri_init_query(tri_next_segment(), n);
  if (root < 0) return 0;
  for (int i = 1; i <= n; ++i) segments[i].root_start = segments[i].root_end = root;
  const int phases = tri_log_star(n);
  for (int h = 1; h <= phases; ++h) {
    // Phase h inserts the order positions after phase_end(h - 1) up to phase_end(h); for n = 16,
    // phases 1..3 insert positions 2..4, 5..8 and 9..16.
    for (int pos = tri_phase_end(n, h - 1) + 1; pos <= tri_phase_end(n, h); ++pos) {
      if (!add_segment(tri_next_segment())) return 0;
    }
    for (int i = 1; i <= n; ++i) tri_refresh_roots(i);
    if (broken) return 0;
  }
  // The rest of the order, if any, goes in without further refreshes.
  for (int pos = tri_phase_end(n, phases) + 1; pos <= n; ++pos) {
    if (!add_segment(tri_next_segment())) return 0;
  }
  return broken ? 0 : 1;
}

// The table stays owned here until the next build or tri_free_trapezoids; numbers 1 up to
// next_free - 1 are in use.
void tri_get_trapezoids(tri_trapezoid** table, int* next_free) {
  *table = traps;
  *next_free = trap_next;
}

void tri_free_trapezoids() {
  free(nodes);
  free(traps);
  nodes = nullptr;
  traps = nullptr;
  node_capacity = trap_capacity = 0;
  node_next = trap_next = 0;
}

int tri_node_count() { return node_next; }

bool tri_point_inside(tri_point p, const tri_segment* segments) {
  if (!nodes || node_next < 2) return false;
  segs = const_cast<tri_segment*>(segments);
  broken = false;
  // Node 1 is the root, the first node tri_init_query made.
  const int t = tri_locate(p, p, 1);
  if (t < 0) return false;
  const tri_trapezoid& tr = TR(t);
  // Outside when the trapezoid was merged away or lacks a segment on either side; otherwise its
  // right segment decides: inside when that segment runs upward.
  if (tr.state == 2 || tr.left_segment <= 0 || tr.right_segment <= 0) return false;
  const tri_segment& s = SG(tr.right_segment);
  return !broken && tri_point_above_or_equal(s.end, s.start);
}

bool tri_failed() { return broken; }
